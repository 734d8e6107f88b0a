// Finds every match of a PCRE2 expression in a string, then cuts or rewrites the string from the
// byte ranges collected. The constructor compiles the pattern once; each search writes into the
// single match block in Impl, so even the const methods share state and one object must not search
// on two threads at once. The width macro must come before pcre2.h, which chooses its function
// names by it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "game/editor/Pcre.h"

#include <pcre2.h>

#include "engine/core/Error.h"

namespace game {

struct Pcre::Impl {
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    ~Impl() {
        if (data) pcre2_match_data_free(data);
        if (code) pcre2_code_free(code);
    }
};

Pcre::Pcre(const std::string& pattern) : impl_(std::make_unique<Impl>()), pattern_(pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    impl_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0, &error, &offset, nullptr);
    if (!impl_->code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, sizeof message);
        throw engine::Error("regular expression \"" + pattern + "\" at offset " + std::to_string(offset) + ": " +
                            reinterpret_cast<const char*>(message));
    }
    impl_->data = pcre2_match_data_create_from_pattern(impl_->code, nullptr);
}

// Defined here because unique_ptr can destroy Impl only where that type is complete.
Pcre::~Pcre() = default;

std::vector<Pcre::Match> Pcre::matches(const std::string& subject) const {
    std::vector<Match> out;
    std::size_t at = 0;
    while (at <= subject.size()) {
        // Passing the whole subject with a start offset lets a look-behind see the characters
        // before `at`.
        const int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), at, 0,
                                   impl_->data, nullptr);
        if (rc == PCRE2_ERROR_NOMATCH) break;
        if (rc < 0) throw engine::Error("regular expression \"" + pattern_ + "\": matching failed (" + std::to_string(rc) + ")");
        const PCRE2_SIZE* v = pcre2_get_ovector_pointer(impl_->data);
        out.push_back({v[0], v[1]});
        // An empty match at 2 resumes at 3; resuming at 2 would find it forever.
        at = v[1] > v[0] ? v[1] : v[1] + 1;
    }
    return out;
}

std::string Pcre::replaceAll(const std::string& subject,
                             const std::function<std::string(const std::string&)>& replace) const {
    std::string out;
    std::size_t copied = 0;
    for (const Match& m : matches(subject)) {
        out.append(subject, copied, m.start - copied);
        out += replace(subject.substr(m.start, m.end - m.start));
        copied = m.end;
    }
    out.append(subject, copied, std::string::npos);
    return out;
}

std::vector<std::string> Pcre::split(const std::string& subject) const {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (const Match& m : matches(subject)) {
        // With cuts before capitals, "AbCd" matches at {0,0} and {2,2}: the first is skipped, and
        // the pieces are "Ab" and "Cd".
        if (m.start == 0 && m.end == 0) continue;  // a cut before everything leaves nothing
        out.push_back(subject.substr(from, m.start - from));
        from = m.end;
    }
    out.push_back(subject.substr(from));
    return out;
}

}  // namespace game
