#pragma once
#include <stdexcept>
#include <string>

namespace engine {

// A configuration or data error: carries the file and the place in it (a JSON pointer, a key,
// an XML path...) so that whoever reads the message can go straight to the bad value.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message), message_(message) {}
    Error(std::string file, std::string place, const std::string& message)
        : std::runtime_error(compose(file, place, message)), file_(std::move(file)), place_(std::move(place)),
          message_(message) {}

    const std::string& file() const { return file_; }
    const std::string& place() const { return place_; }
    // The message without the file and place prefix.
    const std::string& bare() const { return message_; }

private:
    static std::string compose(const std::string& file, const std::string& place, const std::string& message) {
        std::string out;
        if (!file.empty()) out += file + ": ";
        if (!place.empty()) out += place + ": ";
        return out + message;
    }
    std::string file_, place_, message_;
};

}  // namespace engine
