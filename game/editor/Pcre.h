#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace game {

// A compiled PCRE2 expression (std::regex has no look-behind, which the renamer's rules need).
// Matching follows PCRE2's rules: leftmost match first, lazy quantifiers as written.
class Pcre {
public:
    // Throws engine::Error naming the expression and the offset of a syntax error.
    explicit Pcre(const std::string& pattern);
    ~Pcre();
    Pcre(const Pcre&) = delete;
    Pcre& operator=(const Pcre&) = delete;

    // Every match replaced by `replace(match)`; after an empty match the scan moves one character on.
    std::string replaceAll(const std::string& subject, const std::function<std::string(const std::string&)>& replace) const;
    // The pieces between matches (a zero-width match cuts at its position).
    std::vector<std::string> split(const std::string& subject) const;

private:
    struct Match {
        std::size_t start, end;
    };
    std::vector<Match> matches(const std::string& subject) const;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string pattern_;
};

}  // namespace game
