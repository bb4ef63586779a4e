/*
 * Builds random strings of letters and digits by drawing each character uniformly from the
 * 62-symbol alphabet with libsodium, which is initialised on every call.
 */
#include "ids.h"

#include <sodium.h>

#include <stdexcept>

namespace cloud {

std::string randomAlphanumeric(std::size_t length) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    std::string out(length, '\0');
    for (auto& c : out) c = kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
    return out;
}

}  // namespace cloud
