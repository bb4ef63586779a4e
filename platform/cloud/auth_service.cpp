#include "auth_service.h"

#include <sodium.h>
#include <sys/stat.h>
#include <unicode/ucasemap.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <system_error>

#include "error.h"
#include "ids.h"

namespace cloud {
namespace {

// argon2id at 19 MiB and two passes: the OWASP minimum for interactive sign-ins.
constexpr unsigned long long kOpsLimit = 2;
constexpr std::size_t kMemLimit = 19 * 1024 * 1024;
constexpr std::size_t kSessionTokenLength = 48;

Timestamp now() {
    using namespace std::chrono;
    return Timestamp{duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()};
}

void ensureSodium() {
    if (sodium_init() < 0) throw Error(code::kInternal, "The cryptography library could not be initialised");
}

// The ASCII white space, whatever the process's locale says (the server trims the same).
bool isAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string trim(const std::string& s) {
    const auto first = std::find_if_not(s.begin(), s.end(), isAsciiSpace);
    const auto last = std::find_if_not(s.rbegin(), s.rend(), isAsciiSpace).base();
    return first < last ? std::string(first, last) : std::string();
}

bool looksLikeEmail(const std::string& email) {
    static const std::regex pattern(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)");
    return email.size() <= 254 && std::regex_match(email, pattern);
}

std::string hashPassword(const std::string& password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), kOpsLimit, kMemLimit) != 0)
        throw Error(code::kInternal, "The password could not be protected (out of memory)");
    return out;
}

std::string hashToken(const std::string& token) {
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr, 0);
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

// The store cannot be reached: the screens compare this code.
template <class F>
auto reachingStore(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const Error& e) {
        if (e.code() == code::kUnavailable || e.code() == code::kDataLoss || e.code() == code::kInternal)
            throw Error(authcode::kNetworkRequestFailed, "The account service cannot be reached: " + e.message());
        throw;
    }
}

Error tooManyRequests() {
    return Error(authcode::kTooManyRequests,
                 "Access to this account has been temporarily disabled due to many failed login attempts. Try again later.");
}
Error userNotFound() { return Error(authcode::kUserNotFound, "There is no user record corresponding to this identifier."); }
Error wrongPassword() { return Error(authcode::kWrongPassword, "The password is invalid or the user does not have a password."); }

// What a store that checks passwords itself asks for: the argon2id hash of the password
// under the stored hash's own settings and salt ("$argon2id$v=19$m=KiB,t=passes,p=1$SALT"),
// in Base64 as the hash string carries it.
std::string passwordProof(const std::string& settings, const std::string& password) {
    static const std::regex pattern(R"(^\$argon2id\$v=19\$m=([0-9]{1,7}),t=([0-9]{1,3}),p=1\$([A-Za-z0-9+/]{1,64})$)");
    std::smatch m;
    unsigned char salt[crypto_pwhash_SALTBYTES];
    std::size_t saltLength = 0;
    const bool usable = std::regex_match(settings, m, pattern) &&
                        sodium_base642bin(salt, sizeof salt, m[3].str().c_str(), m[3].length(), nullptr, &saltLength, nullptr,
                                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING) == 0 &&
                        saltLength == sizeof salt;
    const unsigned long long passes = usable ? std::stoull(m[2].str()) : 0;
    const std::size_t memory = usable ? std::stoull(m[1].str()) * 1024 : 0;
    if (!usable || passes < crypto_pwhash_OPSLIMIT_MIN || memory < crypto_pwhash_MEMLIMIT_MIN || memory > crypto_pwhash_MEMLIMIT_SENSITIVE)
        throw Error(code::kInternal, "The account service keeps a password hash of a kind this program cannot check");
    unsigned char hash[32];
    if (crypto_pwhash(hash, sizeof hash, password.data(), password.size(), salt, passes, memory, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw Error(code::kInternal, "The password could not be checked (out of memory)");
    char out[sodium_base64_ENCODED_LEN(sizeof hash, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)];
    sodium_bin2base64(out, sizeof out, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    return out;
}

}  // namespace

namespace {

// The key accounts were stored under before addresses were folded beyond ASCII: A to Z
// lowered, every other byte kept, in every locale (std::tolower follows the locale: under
// a Turkish one it leaves 'I' as it is).
std::string asciiLowerKey(const std::string& email) {
    std::string key = trim(email);
    std::transform(key.begin(), key.end(), key.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return key;
}

// The account stored under the address's key, or under the key an older version gave it.
std::optional<AccountRecord> findByEmail(AccountStore& store, const std::string& email) {
    const std::string key = emailKey(email);
    if (auto account = store.findByEmailKey(key)) return account;
    const std::string older = asciiLowerKey(email);
    return older == key ? std::nullopt : store.findByEmailKey(older);
}

// A sign-in that the store checks itself (AccountStore::checksPasswords): the same
// refusals, in the same order, decided on the server; with a token it also starts that
// session. The address has been checked.
AuthUser signInChecked(AccountStore& store, const std::string& email, const std::string& password, const SignInPolicy& policy,
                       const std::string* sessionToken) {
    const std::string address = trim(email);
    return reachingStore([&] {
        const auto settings = store.passwordSettings(address);
        // No account: nothing to compute, but the attempt is counted all the same.
        const std::string proof = settings ? passwordProof(*settings, password) : std::string();
        const auto window = std::chrono::duration_cast<std::chrono::microseconds>(policy.window).count();
        const CheckedSignIn result = store.signInWithProof(address, proof, sessionToken, window, policy.maxFailures);
        if (result.outcome == "ok") return AuthUser{result.uid, result.email};
        if (result.outcome == authcode::kTooManyRequests) throw tooManyRequests();
        if (result.outcome == authcode::kUserNotFound) throw userNotFound();
        throw wrongPassword();
    });
}

}  // namespace

std::string emailKey(const std::string& email) {
    const std::string trimmed = trim(email);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> folding(ucasemap_open("", U_FOLD_CASE_DEFAULT, &status), &ucasemap_close);
    if (U_FAILURE(status)) return asciiLowerKey(trimmed);
    // Full case folding: "ИВАН@пример.рф" and "иван@пример.рф" give one key, as do "Straße" and "STRASSE".
    std::string key(trimmed.size() * 3 + 16, '\0');
    const int32_t length = ucasemap_utf8FoldCase(folding.get(), key.data(), static_cast<int32_t>(key.size()), trimmed.data(),
                                                 static_cast<int32_t>(trimmed.size()), &status);
    if (U_FAILURE(status)) return asciiLowerKey(trimmed);
    key.resize(static_cast<std::size_t>(length));
    return key;
}

std::vector<std::pair<std::string, std::string>> caseFoldings() {
    std::vector<std::pair<std::string, std::string>> out;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;  // no character
        UChar one[2];
        int32_t length = 0;
        U16_APPEND_UNSAFE(one, length, c);
        UChar folded[8];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n = u_strFoldCase(folded, 8, one, length, U_FOLD_CASE_DEFAULT, &status);
        if (U_FAILURE(status) || (n == length && std::equal(one, one + length, folded))) continue;
        std::string from, to;
        icu::UnicodeString(one, length).toUTF8String(from);
        icu::UnicodeString(folded, n).toUTF8String(to);
        out.emplace_back(std::move(from), std::move(to));
    }
    return out;
}

void checkEmailAddress(const std::string& email) {
    if (!looksLikeEmail(trim(email))) throw Error(authcode::kInvalidEmail, "The email address is badly formatted.");
}

void checkNewAccount(const std::string& email, const std::string& password) {
    checkEmailAddress(email);
    if (password.size() < kMinPasswordLength) throw Error(authcode::kWeakPassword, "Password should be at least 6 characters.");
}

AuthUser createAccount(AccountStore& store, const std::string& emailIn, const std::string& password) {
    ensureSodium();
    checkNewAccount(emailIn, password);
    const std::string email = trim(emailIn);
    const std::string key = emailKey(email);
    return reachingStore([&] {
        // A store that checks passwords finds the address's account itself (and answers
        // nobody's before a sign-in): it refuses a taken address below.
        if (!store.checksPasswords() && findByEmail(store, email))
            throw Error(authcode::kEmailAlreadyInUse, "The email address is already in use by another account.");
        AccountRecord record{randomAlphanumeric(kUidLength), email, key, hashPassword(password), now()};
        try {
            store.insertAccount(record);
        } catch (const Error& e) {
            // Two registrations of one address at the same moment: the second loses here.
            if (e.code() == "already-exists")
                throw Error(authcode::kEmailAlreadyInUse, "The email address is already in use by another account.");
            throw;
        }
        return AuthUser{record.uid, record.email};
    });
}

AuthUser verifyCredentials(AccountStore& store, const std::string& emailIn, const std::string& password, const SignInPolicy& policy) {
    ensureSodium();
    checkEmailAddress(emailIn);
    if (store.checksPasswords()) return signInChecked(store, emailIn, password, policy, nullptr);
    const std::string key = emailKey(emailIn);
    return reachingStore([&] {
        // The attempt counts as a failure from before the password is checked, so that
        // parallel guesses cannot all slip under the limit; a success clears it again.
        const Timestamp at = policy.clock ? policy.clock() : now();
        if (!store.admitSignInAttempt(key, at, policy.window, policy.maxFailures)) throw tooManyRequests();
        const auto account = findByEmail(store, emailIn);
        if (!account) throw userNotFound();
        if (crypto_pwhash_str_verify(account->passwordHash.c_str(), password.data(), password.size()) != 0) throw wrongPassword();
        store.clearFailedSignIns(key);
        return AuthUser{account->uid, account->email};
    });
}

AuthService::AuthService(AccountStore& store, std::filesystem::path sessionFile, SignInPolicy policy)
    : store_(store), sessionFile_(std::move(sessionFile)), policy_(policy) {
    ensureSodium();
    restoreSession();
}

AuthUser AuthService::createAccount(const std::string& email, const std::string& password) {
    AuthUser user = cloud::createAccount(store_, email, password);
    // A store that checks passwords starts sessions only for a password it has checked.
    if (store_.checksPasswords()) return signIn(email, password);
    startSession(user);
    return user;
}

AuthUser AuthService::signIn(const std::string& email, const std::string& password) {
    if (!store_.checksPasswords()) {
        AuthUser user = verifyCredentials(store_, email, password, policy_);
        startSession(user);
        return user;
    }
    ensureSodium();
    checkEmailAddress(email);
    // Such a store keeps the session under its own hash of the token.
    const std::string token = randomAlphanumeric(kSessionTokenLength);
    AuthUser user = signInChecked(store_, email, password, policy_, &token);
    if (current_) signOut();
    keepSession(token, token, user);
    return user;
}

void AuthService::signOut() {
    if (!tokenHash_.empty()) {
        try {
            store_.deleteSession(tokenHash_);
        } catch (const Error&) {
            // The token file goes anyway: without it the session cannot be used again.
        }
    }
    std::error_code ec;
    std::filesystem::remove(sessionFile_, ec);
    tokenHash_.clear();
    current_.reset();
}

void AuthService::deleteCurrentUser() {
    if (!current_) return;
    const std::string uid = current_->uid;
    reachingStore([&] { store_.deleteAccount(uid); });
    signOut();
}

void AuthService::startSession(const AuthUser& user) {
    if (current_) signOut();
    const std::string token = randomAlphanumeric(kSessionTokenLength);
    const std::string hash = hashToken(token);
    reachingStore([&] { store_.insertSession(hash, user.uid, now()); });
    keepSession(token, hash, user);
}

void AuthService::keepSession(const std::string& token, const std::string& storedKey, const AuthUser& user) {
    std::error_code ec;
    std::filesystem::create_directories(sessionFile_.parent_path(), ec);
    // Created with 0600 before anything is written into it.
    const mode_t old = ::umask(077);
    {
        std::ofstream out(sessionFile_, std::ios::trunc);
        out << token << '\n';
    }
    ::umask(old);
    std::filesystem::permissions(sessionFile_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ec);
    tokenHash_ = storedKey;
    current_ = user;
}

void AuthService::restoreSession() {
    std::ifstream in(sessionFile_);
    std::string token;
    if (!in || !std::getline(in, token) || token.empty()) return;
    const std::string hash = store_.checksPasswords() ? trim(token) : hashToken(trim(token));
    try {
        const auto uid = store_.sessionUid(hash);
        if (!uid) return;
        const auto account = store_.findByUid(*uid);
        if (!account) return;
        tokenHash_ = hash;
        current_ = AuthUser{account->uid, account->email};
    } catch (const Error&) {
        // An unreadable store leaves nobody signed in; opening the store reports why.
    }
}

}  // namespace cloud
