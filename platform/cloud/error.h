#pragma once

// Every failure of the store and of the accounts service carries a code and a
// message. The codes are the ones callers compare; the message is for people.

#include <stdexcept>
#include <string>

namespace cloud {

namespace code {
inline constexpr const char* kNotFound = "not-found";
inline constexpr const char* kAborted = "aborted";
inline constexpr const char* kInvalidArgument = "invalid-argument";
inline constexpr const char* kUnavailable = "unavailable";
inline constexpr const char* kInternal = "internal";
inline constexpr const char* kDataLoss = "data-loss";
inline constexpr const char* kFailedPrecondition = "failed-precondition";
inline constexpr const char* kDeadlineExceeded = "deadline-exceeded";
inline constexpr const char* kCancelled = "cancelled";
}  // namespace code

// The words with which a store's message says that its server is full (no connection
// left, no disk, no memory): the location is right, the server's operator has to make room.
inline constexpr const char* kServerFullWords = "is full:";

class Error : public std::runtime_error {
public:
    Error(std::string code, const std::string& message) : std::runtime_error(message), code_(std::move(code)) {}
    [[nodiscard]] const std::string& code() const { return code_; }
    [[nodiscard]] std::string message() const { return what(); }

private:
    std::string code_;
};

}  // namespace cloud
