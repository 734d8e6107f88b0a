/*
 * Turns registered type information into two outputs: JSON Schemas for content files and a
 * plain-text summary of one type. contentSchema builds the shared definitions first, then adds a
 * root for the chosen kind that points into them or lists typed entries. Both concrete assets and
 * components go through typedEntry, which asks fieldSchema for each field, so field metadata takes
 * one path into the schema. describeType walks the same fields and methods but writes text.
 * Nothing is cached: each call reads the registry as it stands, so types must be registered before
 * it.
 */
#include "engine/data/Schema.h"

#include <sstream>

#include "engine/object/SceneObject.h"

namespace engine {

namespace {

// Starts from the schema the field's own type supplies and lays the metadata over it, so a
// description or title set here replaces one already there.
Json fieldSchema(const FieldInfo& f) {
    Json s = f.schema();
    const FieldMeta& m = f.meta;
    std::string description = m.tooltip;
    // The unit has no keyword of its own and joins the description: tooltip "Top speed" with unit
    // "m/s" gives "Top speed (m/s)", and without a tooltip just "(m/s)".
    if (!m.unit.empty()) description += (description.empty() ? "" : " ") + std::string("(") + m.unit + ")";
    if (!description.empty()) s["description"] = description;
    if (!m.label.empty()) s["title"] = m.label;
    if (m.min) s["minimum"] = *m.min;  // an editor hint: the game itself uses the value as stored
    if (!m.box.empty()) s["x-box"] = m.box;
    if (!m.showIf.empty()) s["x-showIf"] = m.showIf;
    if (m.spacer) s["x-spacer"] = true;
    return s;
}

// The root types (Asset, Component) have no base and are left out: a file of a bare base is
// always a mistake.
// {"type": "Name", "fields": {...}} for one concrete type; `extra` adds keys such as "enabled".
Json typedEntry(const TypeInfo& t, const Json& extra) {
    Json fields = Json::object();
    for (const FieldInfo* f : t.allFields()) fields[f->key] = fieldSchema(*f);
    // The const ties this entry to a single type name. Since "type" is also required, a oneOf over
    // several entries picks its branch by that name.
    Json props = {{"type", {{"const", t.name}}},
                  {"fields", {{"type", "object"}, {"properties", fields}, {"additionalProperties", false}}}};
    // Extra keys sit beside "type" and "fields", not inside "fields", and one with either of those
    // names would replace it.
    for (auto& [k, v] : extra.items()) props[k] = v;
    // Only "type" is required, so a file may leave out "fields" or any key in it.
    return {{"type", "object"}, {"required", {"type"}}, {"properties", props}, {"additionalProperties", false}};
}

// Gives the word describeType prints between a method's parentheses: a String method Mark shows as
// Mark(text), and None leaves them empty. The final "?" is reached only by a value outside the
// listed kinds.
const char* argName(ArgKind k) {
    switch (k) {
        case ArgKind::None: return "";
        case ArgKind::Bool: return "bool";
        case ArgKind::Int: return "int";
        case ArgKind::Float: return "float";
        case ArgKind::String: return "text";
        case ArgKind::Vector: return "vector";
        case ArgKind::Reference: return "object";
    }
    return "?";
}

Json vec3() { return {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 3}, {"maxItems", 3}}; }

Json commonDefs() {
    // Takes every component type, including those without a create function or base that
    // sceneObjectDef leaves out, so a reference may name an abstract component.
    Json names = Json::array();
    for (const TypeInfo* t : TypeRegistry::all())
        if (t->isComponent) names.push_back(t->name);
    return {
        {"assetRef",
         {{"type", Json::array({"null", "object"})}, {"properties", {{"asset", {{"type", "string"}}}}},
          {"additionalProperties", false}}},
        {"objectRef",
         {{"type", Json::array({"null", "object"})},
          {"properties", {{"object", {{"type", "string"}}}, {"template", {{"type", "string"}}}}},
          {"additionalProperties", false}}},
        {"componentRef",
         {{"type", Json::array({"null", "object"})},
          {"properties",
           {{"object", {{"type", "string"}}}, {"template", {{"type", "string"}}}, {"component", {{"enum", names}}}}},
          {"additionalProperties", false}}},
        {"callback",
         {{"type", "object"},
          {"required", {"target", "method"}},
          {"properties",
           {{"target",
             {{"type", "object"},
              {"properties",
               {{"asset", {{"type", "string"}}},
                {"object", {{"type", "string"}}},
                {"template", {{"type", "string"}}},
                {"component", {{"enum", names}}}}},
              {"additionalProperties", false}}},
            {"method", {{"type", "string"}}},
            {"arg", Json::object()}}},
          {"additionalProperties", false}}},
    };
}

// Describes one object and, through "children", a tree of any depth. The child items point back by
// "$ref" instead of nesting a copy, so contentSchema must store the result under exactly the key
// "sceneObject".
Json sceneObjectDef() {
    Json components = Json::array();
    for (const TypeInfo* t : TypeRegistry::all())
        if (t->isComponent && t->create && t->base) components.push_back(typedEntry(*t, {{"enabled", {{"type", "boolean"}}}}));
    // If HideFlags is not registered this stays an empty schema, which accepts any value, rather
    // than making the whole call fail.
    Json flags = Json::object();
    if (const EnumInfo* hide = TypeRegistry::findEnum(typeid(HideFlags))) flags = enumSchema(*hide);
    Json rotation = vec3();
    rotation["description"] = "Euler angles in degrees: z first, then x, then y";
    return {{"type", "object"},
            {"properties",
             {{"id", {{"type", "string"}, {"description", "Unique in the file; what references name."}}},
              {"name", {{"type", "string"}}},
              {"tag", {{"type", "string"}}},
              {"active", {{"type", "boolean"}}},
              {"hideFlags", flags},
              {"transform",
               {{"type", "object"},
                {"properties",
                 {{"position", vec3()},
                  {"rotation", rotation},
                  {"scale", vec3()}}},
                {"additionalProperties", false}}},
              {"components", {{"type", "array"}, {"items", {{"oneOf", components}}}}},
              {"children", {{"type", "array"}, {"items", {{"$ref", "#/$defs/sceneObject"}}}}}}},
            {"additionalProperties", false}};
}

}  // namespace

// The definitions go in for all three kinds, and only the root differs: an asset must match one
// concrete asset type, a scene holds a list of objects, and a template is itself a single object.
Json contentSchema(SchemaKind kind) {
    Json defs = commonDefs();
    defs["sceneObject"] = sceneObjectDef();
    Json s = {{"$schema", "https://json-schema.org/draft/2020-12/schema"}, {"$defs", defs}};
    switch (kind) {
        case SchemaKind::Asset: {
            Json assets = Json::array();
            for (const TypeInfo* t : TypeRegistry::all())
                if (t->isAsset && t->create && t->base) assets.push_back(typedEntry(*t, Json::object()));
            s["title"] = "content asset";
            s["oneOf"] = assets;
            break;
        }
        case SchemaKind::Scene:
            s["title"] = "scene";
            s["type"] = "object";
            s["properties"] = {{"objects", {{"type", "array"}, {"items", {{"$ref", "#/$defs/sceneObject"}}}}}};
            s["additionalProperties"] = false;
            break;
        case SchemaKind::Template:
            s["title"] = "object template";
            s["$ref"] = "#/$defs/sceneObject";
            break;
    }
    return s;
}

// Lists fields in the order allFields gives them, and leaves out the "fields:" or "methods:"
// heading when there is nothing under it.
std::string describeType(const TypeInfo& type) {
    std::ostringstream out;
    out << type.name << " (" << (type.isAsset ? "asset" : type.isComponent ? "component" : "type");
    if (type.base) out << ", based on " << type.base->name;
    if (!type.create) out << ", abstract";
    out << ")\n";
    const auto fields = type.allFields();
    if (!fields.empty()) out << "fields:\n";
    // The heading last in force. A heading is printed only on a change, so boxes A, A, B, A print
    // [A], [B], [A]: fields of one box must be neighbours to share one heading. A change to no box
    // prints nothing.
    std::string box;
    for (const FieldInfo* f : fields) {
        const FieldMeta& m = f->meta;
        if (m.box != box) {
            box = m.box;
            if (!box.empty()) out << "  [" << box << "]\n";
        }
        if (m.spacer) out << "\n";
        out << "  " << f->key;
        if (!m.label.empty()) out << " \"" << m.label << "\"";
        out << ": " << f->schema().dump();
        if (m.min) out << ", min " << *m.min;
        if (!m.unit.empty()) out << ", in " << m.unit;
        if (!m.showIf.empty()) out << ", shown while " << m.showIf;
        out << "\n";
        if (!m.tooltip.empty()) out << "      " << m.tooltip << "\n";
    }
    const auto methods = type.allMethods();
    if (!methods.empty()) out << "methods:\n";
    for (const MethodInfo* m : methods)
        out << "  " << m->name << "(" << argName(m->arg) << ")\n";
    return out.str();
}

}  // namespace engine
