// The GL device: OpenGL ES 3.0's feature set, which desktop 3.3 core, GLES 3 and WebGL2 all have.
#include <algorithm>
#include <string>

#include "engine/core/Error.h"
#include "engine/gpu/Device.h"
#include "engine/gpu/GlApi.h"
#include "engine/gpu/HandlePool.h"

namespace engine::gpu {
namespace {

// Implements the GPU interface on an OpenGL context by keeping a copy of the GL state it last set
// and issuing calls only where a draw differs from it. Buffers, textures and pipelines live in
// handle pools, so a draw turns its handles into GL names first and is dropped if a needed one is
// gone. Part of the copied state belongs to the device (program, VAO, texture, fixed state) and
// part to each pipeline (uniform values, attribute sources), matching where GL itself stores it.
// Destroying an object must therefore also clear the copies that hold its name, since GL may hand
// that name out again.
struct GlBuffer {
    GLuint name = 0;
    GLenum target = GL_ARRAY_BUFFER;
    GLenum usage = GL_STATIC_DRAW;
    // Bytes allocated in GL, which can exceed the bytes last uploaded.
    std::size_t capacity = 0;
};
struct GlTexture {
    GLuint name = 0;
    TextureFormat format = TextureFormat::RGBA8;
};
struct GlPipeline {
    GLuint program = 0;
    GLuint vao = 0;
    PipelineDesc desc;
    // Locations in the order of desc.uniforms; -1 marks a name the linked program does not use.
    std::vector<GLint> uniforms;
    GLint sampler = -1;
    // What the program and its VAO hold now, so a draw sets only what differs: each uniform's
    // last value, and which buffers (and which first instance) the attributes point into.
    std::vector<UniformValue> uniformValues;
    // GL names, not handles; 0 means nothing is pointed at yet, which matches no live buffer.
    std::uint32_t vertexBuffer = 0, instanceBuffer = 0, indexBuffer = 0;
    // -1 differs from any real first record, so the first draw sets the instance pointers.
    int firstInstance = -1;
    bool samplerSet = false;
};

// The fixed-function state a pipeline draws with; the device keeps what is set and changes only
// what a draw needs differently.
struct FixedState {
    // These defaults must equal what the GlDevice constructor sets in GL, or the first draw would
    // skip a change it needs.
    bool depthTest = false, depthWrite = true, cull = false, frontClockwise = false;
    Blend blend = Blend::None;
};

const char* header(GlDialect d) {
    // Desktop core 3.3 takes ES 3.00 sources once precision qualifiers are allowed to be ignored.
    return d == GlDialect::Es300 ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                 : "#version 330 core\n";
}

// Reads the log of a program or a shader, which GL queries through different calls. The reported
// length counts the closing zero, so that and trailing newlines are trimmed; an empty log gives an
// empty string.
std::string infoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    if (program) glGetProgramInfoLog(object, length, nullptr, log.data());
    else glGetShaderInfoLog(object, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

// Returns a shader the caller must delete. On failure the log is read before the shader is
// deleted, as it goes with it, and nothing is left to release when Error is thrown.
GLuint compile(GLenum stage, const std::string& source, GlDialect dialect, const std::string& pipeline) {
    const std::string full = header(dialect) + source;
    const char* text = full.c_str();
    const GLuint s = glCreateShader(stage);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        const std::string log = infoLog(s, false);
        glDeleteShader(s);
        throw Error("shader \"" + pipeline + "\"", stage == GL_VERTEX_SHADER ? "vertex stage" : "fragment stage",
                    "does not compile: " + log);
    }
    return s;
}

// Every GL call needs the context current on the calling thread, from construction to destruction.
// Binding any state tracked here by a direct GL call elsewhere would leave the copies wrong and
// make later draws skip calls they need.
class GlDevice : public Device {
public:
    explicit GlDevice(GlDialect dialect) : dialect_(dialect) {
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        name_ = std::string(version ? version : "?") + " on " + (renderer ? renderer : "?");
        // The state cache starts from a state it has set itself, whatever the context had.
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDisable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        glDisable(GL_BLEND);
        glActiveTexture(GL_TEXTURE0);
        // Rows are packed without padding. With GL's default alignment of 4, an R8 image 5 texels
        // wide would be read as 8 bytes per row instead of 5.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
    }
    // The context must still be current here, since the GL objects are deleted through it.
    ~GlDevice() override {
        buffers_.each([](GlBuffer& b) { glDeleteBuffers(1, &b.name); });
        textures_.each([](GlTexture& t) { glDeleteTextures(1, &t.name); });
        pipelines_.each([](GlPipeline& p) {
            glDeleteProgram(p.program);
            glDeleteVertexArrays(1, &p.vao);
        });
    }
    std::string name() const override { return name_; }

    BufferHandle createBuffer(BufferKind kind, const void* data, std::size_t bytes, BufferUsage usage) override {
        GlBuffer b;
        b.target = kind == BufferKind::Index ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
        b.usage = usage == BufferUsage::Dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
        glGenBuffers(1, &b.name);
        bindForUpload(b);
        glBufferData(b.target, static_cast<GLsizeiptr>(bytes), data, b.usage);
        b.capacity = bytes;
        return {buffers_.add(b)};
    }
    // Grows by half again when the data does not fit: 1000 bytes into a smaller buffer allocate
    // 1500, so an upload of 1400 next time reuses the storage. The GL name stays the same, so
    // attribute pointers already set in VAOs remain good. A missing handle or zero bytes changes
    // nothing.
    void updateBuffer(BufferHandle h, const void* data, std::size_t bytes) override {
        GlBuffer* b = buffers_.get(h.id);
        if (!b || bytes == 0) return;
        bindForUpload(*b);
        if (bytes > b->capacity) {
            b->capacity = bytes * 3 / 2;
            glBufferData(b->target, static_cast<GLsizeiptr>(b->capacity), nullptr, b->usage);
        }
        glBufferSubData(b->target, 0, static_cast<GLsizeiptr>(bytes), data);
    }
    void destroyBuffer(BufferHandle h) override {
        if (GlBuffer* b = buffers_.get(h.id)) {
            glDeleteBuffers(1, &b->name);
            // GL resets the current binding to 0 when the bound buffer is deleted, and the copy
            // has to follow.
            if (arrayBuffer_ == b->name) arrayBuffer_ = 0;
            // A VAO that pointed into it must point again, even at a new buffer given its name.
            pipelines_.each([&](GlPipeline& p) { p.vertexBuffer = p.instanceBuffer = p.indexBuffer = 0; });
        }
        buffers_.remove(h.id);
    }

    TextureHandle createTexture(int w, int h, TextureFormat format, const void* pixels) override {
        GlTexture t;
        t.format = format;
        glGenTextures(1, &t.name);
        bindTexture(t.name);
        if (format == TextureFormat::R8) glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
        else glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        // There is only mip level 0, and GL's default minifying filter expects a full mip chain;
        // without this the texture would be incomplete and not sample its texels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return {textures_.add(t)};
    }
    void updateTexture(TextureHandle h, int x, int y, int w, int hgt, const void* pixels, int rowPixels) override {
        GlTexture* t = textures_.get(h.id);
        if (!t || w <= 0 || hgt <= 0) return;
        bindTexture(t->name);
        // Row length is needed only when the rectangle sits in a wider image: 32 texels out of a
        // 256-wide one skip 224 after each row. A rowPixels of 0 or less is taken as tightly
        // packed.
        const bool part = rowPixels > 0 && rowPixels != w;
        if (part) glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, hgt, t->format == TextureFormat::R8 ? GL_RED : GL_RGBA,
                        GL_UNSIGNED_BYTE, pixels);
        // Back to tight rows, which createTexture and the next whole-width upload rely on.
        if (part) glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    void destroyTexture(TextureHandle h) override {
        if (GlTexture* t = textures_.get(h.id)) {
            glDeleteTextures(1, &t->name);
            if (texture_ == t->name) texture_ = 0;
        }
        textures_.remove(h.id);
    }

    // Compiles, links, looks up locations and prepares the VAO. The pipeline enters the pool only
    // at the end, so a shader error leaves no handle and no GL object behind.
    PipelineHandle createPipeline(const PipelineDesc& desc) override {
        const GLuint vs = compile(GL_VERTEX_SHADER, desc.vertexSource, dialect_, desc.name);
        GLuint fs = 0;
        try {
            fs = compile(GL_FRAGMENT_SHADER, desc.fragmentSource, dialect_, desc.name);
        } catch (...) {
            // The failed fragment shader has deleted itself in compile; the vertex shader is still
            // ours to release.
            glDeleteShader(vs);
            throw;
        }
        GlPipeline p;
        p.desc = desc;
        p.program = glCreateProgram();
        glAttachShader(p.program, vs);
        glAttachShader(p.program, fs);
        glLinkProgram(p.program);
        // Attached shaders are only marked for deletion here and go away with the program.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
        if (!ok) {
            const std::string log = infoLog(p.program, true);
            glDeleteProgram(p.program);
            throw Error("shader \"" + desc.name + "\"", "link", "does not link: " + log);
        }
        // Names that are not found stay in the list as -1, so that index i still matches value i
        // of a draw call.
        for (const auto& u : desc.uniforms) p.uniforms.push_back(glGetUniformLocation(p.program, u.c_str()));
        if (!desc.textureUniform.empty()) p.sampler = glGetUniformLocation(p.program, desc.textureUniform.c_str());
        // Held values start with a count of 0, so the first real value differs and is sent.
        p.uniformValues.resize(p.uniforms.size());
        glGenVertexArrays(1, &p.vao);
        // Which attributes are on and which step per instance is the VAO's own: set once.
        bindVao(p.vao);
        for (const auto& a : desc.attributes) {
            glEnableVertexAttribArray(static_cast<GLuint>(a.location));
            glVertexAttribDivisor(static_cast<GLuint>(a.location), a.perInstance ? 1 : 0);
        }
        return {pipelines_.add(std::move(p))};
    }
    void destroyPipeline(PipelineHandle h) override {
        if (GlPipeline* p = pipelines_.get(h.id)) {
            // GL keeps a program alive while it is in use, so it is released first. Clearing
            // program_ also stops a later program given the same name from being taken as already
            // current.
            if (program_ == p->program) {
                glUseProgram(0);
                program_ = 0;
            }
            if (vao_ == p->vao) bindVao(0);
            glDeleteProgram(p->program);
            glDeleteVertexArrays(1, &p->vao);
        }
        pipelines_.remove(h.id);
    }

    void beginFrame() override { startFrame(); }
    void beginPass(const PassDesc& pass) override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, pass.width, pass.height);
        GLbitfield mask = 0;
        if (pass.clearColor) {
            glClearColor(pass.color.r, pass.color.g, pass.color.b, pass.color.a);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (pass.clearDepth) {
            // glClear obeys the depth mask: after a pipeline that does not write depth, the clear
            // would leave the old depth in place. Going through setDepthWrite keeps the copy right
            // for the next draw.
            setDepthWrite(true);
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        if (mask) glClear(mask);
    }
    // The order matters: uniforms go to the program in use, and the index buffer and attribute
    // pointers are stored in the bound VAO, so program and VAO are each bound before what belongs
    // to them.
    void draw(const DrawCall& call) override {
        GlPipeline* p = pipelines_.get(call.pipeline.id);
        GlBuffer* vb = buffers_.get(call.vertices.id);
        GlBuffer* ib = buffers_.get(call.indices.id);
        GlBuffer* inst = buffers_.get(call.instances.id);
        // The instance buffer may be missing, as a pipeline without per-instance attributes needs
        // none.
        if (!p || !vb || !ib || call.instanceCount <= 0 || call.indexCount <= 0) return;
        const PipelineDesc& d = p->desc;
        if (program_ != p->program) {
            glUseProgram(p->program);
            program_ = p->program;
            ++frameStateChanges_;
        }
        setFixed(d);
        // A slice reaching past the ring gives null, and the draw goes on with the values the
        // program already holds.
        if (const UniformValue* values = uniformData(call.uniforms)) {
            // Values beyond the pipeline's list are ignored.
            const std::size_t n = std::min<std::size_t>(call.uniforms.count, p->uniforms.size());
            for (std::size_t i = 0; i < n; ++i) setUniform(*p, i, values[i]);
        }
        if (p->sampler >= 0) {
            GlTexture* t = textures_.get(call.texture.id);
            bindTexture(t ? t->name : 0);
            // Textures are all bound to unit 0 and a sampler's unit is stored in the program, so
            // once per pipeline is enough.
            if (!p->samplerSet) {
                glUniform1i(p->sampler, 0);
                p->samplerSet = true;
            }
        }
        bindVao(p->vao);
        if (p->indexBuffer != ib->name) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->name);
            p->indexBuffer = ib->name;
            ++frameStateChanges_;
        }
        // ES 3.0 has no base instance: the first instance is an offset into the instance buffer.
        const std::uint32_t instName = inst ? inst->name : 0;
        const bool meshMoved = p->vertexBuffer != vb->name;
        // Drawing the same buffer from another first record counts as a move, because the offset
        // is part of the pointer.
        const bool instancesMoved = p->instanceBuffer != instName || p->firstInstance != call.firstInstance;
        if (meshMoved || instancesMoved) {
            for (const auto& a : d.attributes) {
                // Skips an attribute whose own source has not moved: a new firstInstance alone
                // leaves the mesh attributes as they are.
                if (a.perInstance ? !instancesMoved : !meshMoved) continue;
                GlBuffer* src = a.perInstance ? inst : vb;
                if (!src) continue;
                // glVertexAttribPointer records the buffer bound to GL_ARRAY_BUFFER at the time of
                // the call, so the binding must come first.
                bindArrayBuffer(src->name);
                // With firstInstance 10, a stride of 64 and an attribute offset of 16, base is 640
                // and the pointer starts at byte 656.
                const std::size_t base = a.perInstance ? static_cast<std::size_t>(call.firstInstance) * a.stride : 0;
                glVertexAttribPointer(static_cast<GLuint>(a.location), a.components, GL_FLOAT, GL_FALSE, a.stride,
                                      reinterpret_cast<const void*>(base + static_cast<std::size_t>(a.offset)));
                ++frameStateChanges_;
            }
            p->vertexBuffer = vb->name;
            p->instanceBuffer = instName;
            p->firstInstance = call.firstInstance;
        }
        // The start is given in bytes, with 2 per index: firstIndex 30 begins at byte 60.
        glDrawElementsInstanced(GL_TRIANGLES, call.indexCount, GL_UNSIGNED_SHORT,
                                reinterpret_cast<const void*>(static_cast<std::size_t>(call.firstIndex) * sizeof(std::uint16_t)),
                                call.instanceCount);
        ++frameDraws_;
        frameInstances_ += call.instanceCount;
        ++stats_.totalDrawCalls;
    }
    // Publishes the frame's counts; until then stats() shows the frame before, except
    // totalDrawCalls, which rises with each draw.
    void endFrame() override {
        stats_.drawCalls = frameDraws_;
        stats_.instances = frameInstances_;
        stats_.stateChanges = frameStateChanges_;
    }
    void finish() override { glFinish(); }
    // Reads the default framebuffer and flips it. With h = 3, output row 0 is copied from GL row
    // 2, row 1 from row 1 and row 2 from row 0.
    std::vector<std::uint8_t> readPixels(int w, int h) override {
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(w) * h * 4);
        if (rows.empty()) return rows;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        // GL's rows run bottom up; images top down.
        std::vector<std::uint8_t> out(rows.size());
        const std::size_t stride = static_cast<std::size_t>(w) * 4;
        for (int y = 0; y < h; ++y)
            std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(stride * (h - 1 - y)), stride,
                        out.begin() + static_cast<std::ptrdiff_t>(stride * y));
        return out;
    }

private:
    void bindVao(GLuint vao) {
        if (vao_ == vao) return;
        glBindVertexArray(vao);
        vao_ = vao;
        ++frameStateChanges_;
    }
    // This binding is context state rather than VAO state, so one copy serves every pipeline.
    void bindArrayBuffer(GLuint name) {
        if (arrayBuffer_ == name) return;
        glBindBuffer(GL_ARRAY_BUFFER, name);
        arrayBuffer_ = name;
    }
    // An index buffer binds into whatever VAO is bound: upload outside all of them.
    void bindForUpload(const GlBuffer& b) {
        if (b.target == GL_ELEMENT_ARRAY_BUFFER) {
            // With a pipeline's VAO still bound, the upload would replace its index buffer while
            // its indexBuffer field named the old one, and the next draw would not rebind.
            bindVao(0);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.name);
        } else {
            bindArrayBuffer(b.name);
        }
    }
    void bindTexture(GLuint name) {
        if (texture_ == name) return;
        glBindTexture(GL_TEXTURE_2D, name);
        texture_ = name;
        ++frameStateChanges_;
    }
    void setDepthWrite(bool on) {
        if (fixed_.depthWrite == on) return;
        glDepthMask(on ? GL_TRUE : GL_FALSE);
        fixed_.depthWrite = on;
        ++frameStateChanges_;
    }
    void setFixed(const PipelineDesc& d) {
        if (fixed_.depthTest != d.depthTest) {
            if (d.depthTest) glEnable(GL_DEPTH_TEST);
            else glDisable(GL_DEPTH_TEST);
            fixed_.depthTest = d.depthTest;
            ++frameStateChanges_;
        }
        setDepthWrite(d.depthWrite);
        if (fixed_.cull != d.cullBack) {
            if (d.cullBack) glEnable(GL_CULL_FACE);
            else glDisable(GL_CULL_FACE);
            fixed_.cull = d.cullBack;
            ++frameStateChanges_;
        }
        // Winding is left alone while culling is off; the copy keeps the value really set, so the
        // next culling pipeline compares against the truth.
        if (d.cullBack && fixed_.frontClockwise != d.frontClockwise) {
            glFrontFace(d.frontClockwise ? GL_CW : GL_CCW);
            fixed_.frontClockwise = d.frontClockwise;
            ++frameStateChanges_;
        }
        if (fixed_.blend != d.blend) {
            if (d.blend == Blend::None) {
                glDisable(GL_BLEND);
            } else {
                // Moving between Alpha and Additive changes only the function, as blending is
                // already on.
                if (fixed_.blend == Blend::None) glEnable(GL_BLEND);
                if (d.blend == Blend::Alpha)
                    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                else
                    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            }
            // Off keeps the last function set: going back on sets it again (it may be the other one).
            fixed_.blend = d.blend;
            ++frameStateChanges_;
        }
    }
    // Must run with p's program in use, since glUniform writes to the current program. Values are
    // compared with what that program holds, so a matrix shared by many draws is sent once per
    // pipeline until it changes.
    void setUniform(GlPipeline& p, std::size_t i, const UniformValue& u) {
        const GLint loc = p.uniforms[i];
        if (loc < 0) return;
        UniformValue& held = p.uniformValues[i];
        if (held.count == u.count && std::equal(u.v, u.v + u.count, held.v)) return;
        held = u;
        ++frameStateChanges_;
        switch (u.count) {
            case 1: glUniform1f(loc, u.v[0]); break;
            case 2: glUniform2fv(loc, 1, u.v); break;
            case 3: glUniform3fv(loc, 1, u.v); break;
            case 4: glUniform4fv(loc, 1, u.v); break;
            // No transpose: the sixteen floats are taken column by column.
            case 16: glUniformMatrix4fv(loc, 1, GL_FALSE, u.v); break;
            default: break;
        }
    }

    GlDialect dialect_;
    std::string name_;
    HandlePool<GlBuffer> buffers_;
    HandlePool<GlTexture> textures_;
    HandlePool<GlPipeline> pipelines_;
    FixedState fixed_;
    // GL names last bound by this device, 0 for none.
    GLuint program_ = 0, vao_ = 0, arrayBuffer_ = 0, texture_ = 0;
};

}  // namespace

std::unique_ptr<Device> makeGlDevice(GlDialect dialect) {
#if !defined(__EMSCRIPTEN__)
    // Has to come before the constructor, which already calls GL.
    loadGl();
#endif
    return std::make_unique<GlDevice>(dialect);
}

}  // namespace engine::gpu
