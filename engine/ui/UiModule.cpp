/*
 * Describes the UI components, the font asset and their enums to the reflection system, then adds
 * the UI subsystem. Each chain names a type, its base and its members, and a tooltip, unit or
 * minimum belongs to the field named just before it. Shared pieces come ahead of their users:
 * Graphic before Image and Text, each enum before the component with fields of that type, and Font
 * before Text.
 */
#include "engine/data/Reflection.h"
#include "engine/runtime/Subsystem.h"
#include "engine/text/Font.h"
#include "engine/ui/Text.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Clickable.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSubsystem.h"
#include "engine/ui/UiTypes.h"

namespace engine {

// The registered names are string literals, separate from the C++ identifiers. Renaming a member
// leaves its registered name as it was, and a new member stays unregistered until a line is added
// for it here.
void registerUiTypes() {
    reflect<UiRect>("UiRect")
        .base<Component>()
        .field("anchorMin", &UiRect::anchorMin)
        .tooltip("Lower-left anchor, as a fraction of the parent rectangle.")
        .field("anchorMax", &UiRect::anchorMax)
        .tooltip("Upper-right anchor, as a fraction of the parent rectangle.")
        .field("offsetMin", &UiRect::offsetMin)
        .tooltip("Lower-left edge's offset from the lower-left anchor.")
        .unit("UI units")
        .field("offsetMax", &UiRect::offsetMax)
        .tooltip("Upper-right edge's offset from the upper-right anchor.")
        .unit("UI units")
        .field("pivot", &UiRect::pivot)
        .tooltip("Point the rectangle turns and scales about, as a fraction of its size.");
    reflect<Canvas>("Canvas")
        .base<Component>()
        .field("referenceResolution", &Canvas::referenceResolution)
        .tooltip("Size in UI units the layout is made for; scaled to the screen.")
        .unit("UI units")
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .tooltip("0 scales by the width, 1 by the height, between blends the two.")
        .min(0)
        .field("sortOrder", &Canvas::sortOrder)
        .tooltip("Canvases with a higher order draw on top and take the pointer first.");
    // Colour and raycastTarget are registered once here, and Image and Text name Graphic as their
    // base instead of listing them again. The pointer is to the colour member itself, so access
    // through it does not run the virtual setColor().
    reflect<Graphic>("Graphic")
        .base<Component>()
        .field("color", &Graphic::color)
        .tooltip("Colour [r, g, b, a], channels from 0 to 1.")
        .field("raycastTarget", &Graphic::raycastTarget)
        .tooltip("The pointer can hit this graphic's rectangle.");
    reflect<Image>("Image")
        .base<Graphic>()
        .field("cornerRadius", &Image::cornerRadius)
        .tooltip("Radius of the rounded corners; 0 for square ones.")
        .min(0)
        .unit("UI units");
    // The handler interface is not named as a base, and the private click count is left out.
    // SetInteractable is registered as a method besides the field, so that a callback can switch
    // the button by name.
    reflect<Clickable>("Clickable")
        .base<Component>()
        .field("interactable", &Clickable::interactable)
        .tooltip("Clicks are taken only while set.")
        .field("onClick", &Clickable::onClick)
        .tooltip("Called on a press and release over the button.")
        .method("SetInteractable", &Clickable::SetInteractable);
    // These numbers are written out by hand and must match the enum in ContentSizeFitter.h; a new
    // mode needs an entry in both places.
    reflectEnum<FitMode>("FitMode", {{"Unconstrained", 0}, {"MinSize", 1}, {"PreferredSize", 2}});
    // Padding is one total per axis, not an amount per side: a preferred width of 300 with padding
    // 20 gives 320. Under MinSize the text counts as 0, so the same padding gives 20. An
    // Unconstrained axis ignores it.
    reflect<ContentSizeFitter>("ContentSizeFitter")
        .base<Component>()
        .field("horizontalFit", &ContentSizeFitter::horizontalFit)
        .tooltip("How the width follows the text.")
        .field("verticalFit", &ContentSizeFitter::verticalFit)
        .tooltip("How the height follows the text.")
        .field("padding", &ContentSizeFitter::padding)
        .unit("UI units")
        .tooltip("Added to the text's preferred size on each fitted axis, for a plate drawn around it.");

    // A text whose font asset yields no face is still laid out, because Text::faces() then takes
    // the default set.
    reflect<Font>("Font")
        .base<Asset>()
        .field("file", &Font::file)
        .tooltip("TrueType or OpenType file inside the content folder; empty for DejaVu Sans.")
        .field("bold", &Font::bold)
        .tooltip("Face for <b> text, inside the content folder; empty: the regular face.")
        .field("italic", &Font::italic)
        .tooltip("Face for <i> text, inside the content folder; empty: the regular face.")
        .field("fallbacks", &Font::fallbacks)
        .tooltip("Faces tried in order for characters the face lacks; the default ones follow.");
    // The values carry meaning beyond their names: Text::layout() divides by 3 for the row and
    // takes the remainder for the column, so Center, 4, is row 1 and column 1. Inserting a value
    // in the middle would move the ones after it.
    reflectEnum<TextAlignment>("TextAlignment", {{"TopLeft", 0},
                                                 {"Top", 1},
                                                 {"TopRight", 2},
                                                 {"Left", 3},
                                                 {"Center", 4},
                                                 {"Right", 5},
                                                 {"BottomLeft", 6},
                                                 {"Bottom", 7},
                                                 {"BottomRight", 8}});
    // The fields are plain member pointers, and writing through one does not by itself raise the
    // properties-changed flag as the setters do. SetText goes through setText() and so does raise
    // it, which makes it the right target for a callback that changes a shown string. State such
    // as the applied size and the layout count is not registered, since layout() works it out.
    reflect<Text>("Text")
        .base<Graphic>()
        .field("text", &Text::text)
        .tooltip("The string shown; <b>, <i>, <color=...> and <size=...> tags style it.")
        .field("font", &Text::font)
        .tooltip("Font asset; none for DejaVu Sans.")
        .field("fontSize", &Text::fontSize)
        .tooltip("Size of one em.")
        .min(0)
        .unit("UI units")
        .field("alignment", &Text::alignment)
        .tooltip("Where the lines sit in the rectangle.")
        .field("enableWordWrapping", &Text::enableWordWrapping)
        .tooltip("Break lines at the rectangle's width.")
        .field("lineSpacing", &Text::lineSpacing)
        .tooltip("Extra space between lines, in hundredths of an em.")
        .field("richText", &Text::richText)
        .tooltip("Apply style tags instead of showing them.")
        .field("enableAutoSizing", &Text::enableAutoSizing)
        .tooltip("Use the largest size between the minimum and the maximum at which the text fits its rectangle.")
        .field("fontSizeMin", &Text::fontSizeMin)
        .tooltip("Smallest size auto-sizing may choose.")
        .min(0)
        .unit("UI units")
        .field("fontSizeMax", &Text::fontSizeMax)
        .tooltip("Largest size auto-sizing may choose.")
        .min(0)
        .unit("UI units")
        .field("shadowColor", &Text::shadowColor)
        .tooltip("Colour of a drop shadow drawn behind the glyphs; transparent (the default) for none.")
        .field("shadowOffset", &Text::shadowOffset)
        .tooltip("Where the shadow sits from the glyphs (y up).")
        .unit("UI units")
        .method("SetText", &Text::SetText);

    // Passes a factory, not an object, so this function builds no UiSubsystem itself. Each call of
    // the lambda makes a new one, owned by whoever takes the pointer.
    Subsystems::add("ui", 20, [] { return std::make_unique<UiSubsystem>(); });
}

}  // namespace engine
