#include "engine/data/JsonText.h"

#include <iterator>
#include <optional>
#include <vector>

#include "engine/core/Error.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// Hands the text to the library's lexer one character at a time and counts what it took, so that
// the errors the library does not know about (nesting, duplicate keys) can still say where they
// are. The lexer never reads past a '{', '[' or a key's closing quote before reporting it.
struct CountingIterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* at = nullptr;
    std::size_t* consumed = nullptr;

    reference operator*() const { return *at; }
    CountingIterator& operator++() {
        ++at;
        ++*consumed;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& other) const { return at == other.at; }
};

// Builds the document from the parser's events, as the library's own builder does, and refuses
// what it would accept silently: nesting beyond the limit and a key given twice.
class Builder {
public:
    Builder(std::string_view text, const std::string& file, const std::size_t& consumed)
        : text_(text), file_(file), consumed_(consumed) {}

    Json result;
    std::optional<Error> error;

    bool null() { return put(nullptr); }
    bool boolean(bool v) { return put(v); }
    bool number_integer(Json::number_integer_t v) { return put(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return put(v); }
    bool number_float(Json::number_float_t v, const std::string&) { return put(v); }
    bool string(std::string& v) { return put(std::move(v)); }
    bool binary(Json::binary_t& v) { return put(std::move(v)); }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(std::string& k) {
        // One look-up for both questions; try_emplace leaves the key alone when it is there already.
        auto [at, fresh] = stack_.back()->get_ref<Json::object_t&>().try_emplace(std::move(k));
        if (!fresh) {
            error.emplace(file_, pointerTo(stack_.size()) + "/" + pointerToken(k),
                          "key \"" + k + "\" is given twice in one object (again at " +
                              lineAndColumn(text_, keyStart()) + ")");
            return false;
        }
        slot_ = &at->second;
        return true;
    }

    bool parse_error(std::size_t position, const std::string& lastToken, const nlohmann::detail::exception& ex) {
        std::string what;
        if (ex.id == 406) {
            what = "the number " + lastToken + " is too large for a double";
            // Reported where the number starts; the library stands at its end.
            if (position >= lastToken.size()) position -= lastToken.size() - 1;
        } else {
            // The library's text repeats the position; keep only its reason.
            what = ex.what();
            if (auto at = what.find(": syntax error"); at != std::string::npos) what = what.substr(at + 2);
            else if (auto colon = what.rfind("]: "); colon != std::string::npos) what = what.substr(colon + 3);
            else if (auto bracket = what.find("] "); bracket != std::string::npos) what = what.substr(bracket + 2);
            what = "malformed JSON: " + what;
        }
        error.emplace(file_, lineAndColumn(text_, position), what);
        return false;
    }

private:
    template <class V>
    Json* place(V&& v) {
        if (stack_.empty()) {
            result = Json(std::forward<V>(v));
            return &result;
        }
        Json& top = *stack_.back();
        if (top.is_array()) {
            top.emplace_back(std::forward<V>(v));
            return &top.back();
        }
        *slot_ = Json(std::forward<V>(v));
        return slot_;
    }
    template <class V>
    bool put(V&& v) {
        place(std::forward<V>(v));
        return true;
    }
    bool open(Json&& empty) {
        if (stack_.size() >= kMaxJsonNesting) {
            error.emplace(file_, lineAndColumn(text_, consumed_),
                          "arrays and objects nest deeper than " + std::to_string(kMaxJsonNesting) + " levels");
            return false;
        }
        stack_.push_back(place(std::move(empty)));
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    // The pointer of the value open at `depth` (1 for the outermost), found from the containers'
    // addresses: it is only ever wanted for an error, so nothing is kept per key on the way.
    std::string pointerTo(std::size_t depth) const {
        std::string out;
        for (std::size_t i = 1; i < depth; ++i) {
            const Json& parent = *stack_[i - 1];
            const Json* child = stack_[i];
            if (parent.is_array()) {
                out += "/" + std::to_string(static_cast<std::size_t>(child - &parent.front()));
                continue;
            }
            for (auto it = parent.begin(); it != parent.end(); ++it)
                if (&*it == child) {
                    out += "/" + pointerToken(it.key());
                    break;
                }
        }
        return out;
    }

    // The 1-based offset of the opening quote of the key just read; its closing quote was the last
    // character consumed.
    std::size_t keyStart() const {
        std::size_t i = consumed_ >= 2 ? consumed_ - 2 : 0;
        while (i > 0) {
            if (text_[i] == '"') {
                std::size_t slashes = 0;
                while (slashes < i && text_[i - 1 - slashes] == '\\') ++slashes;
                if (slashes % 2 == 0) break;
            }
            --i;
        }
        return i + 1;
    }

    std::string_view text_;
    const std::string& file_;
    const std::size_t& consumed_;
    std::vector<Json*> stack_;
    Json* slot_ = nullptr;
};

// Content files are UTF-8. A UTF-16 file (with or without its byte-order mark) is said to be one,
// rather than met as "unexpected end of input" at its first zero byte; and the library's lexer takes
// a NUL byte for the end of the text, so anything after one would be silently ignored.
void refuseWhatIsNotUtf8Text(const std::string& text, const std::string& file) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const bool bomLe = text.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE;
    const bool bomBe = text.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF;
    const bool zeroHigh = text.size() >= 2 && byte(0) != 0 && byte(1) == 0;
    const bool zeroLow = text.size() >= 2 && byte(0) == 0 && byte(1) != 0;
    if (bomLe || bomBe || zeroHigh || zeroLow)
        throw Error(file, "", "not UTF-8: the file looks like UTF-16; save it as UTF-8");
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos)
        throw Error(file, lineAndColumn(text, nul + 1), "a NUL byte; a content file is text, with nothing after its end");
}

}  // namespace

Json parseJsonText(const std::string& text, const std::string& file) {
    refuseWhatIsNotUtf8Text(text, file);
    std::size_t consumed = 0;
    Builder builder(text, file, consumed);
    const CountingIterator first{text.data(), &consumed}, last{text.data() + text.size(), &consumed};
    if (!Json::sax_parse(first, last, &builder) || builder.error) {
        if (builder.error) throw *builder.error;
        throw Error(file, "", "malformed JSON");
    }
    return std::move(builder.result);
}

std::string pointerToken(std::string_view key) {
    std::string out;
    out.reserve(key.size());
    for (char ch : key) {
        if (ch == '~') out += "~0";
        else if (ch == '/') out += "~1";
        else out += ch;
    }
    return out;
}

std::string lineAndColumn(std::string_view text, std::size_t byte) {
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i < text.size() && i + 1 < byte; ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

}  // namespace engine
