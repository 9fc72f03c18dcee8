// SHA-256 through OpenSSL's EVP digest interface.
#include "support/sha256.hpp"

#include <openssl/evp.h>

#include "support/panic.hpp"

namespace vorlen::support {

namespace {
// Fetched once for the process: an implicit fetch on every initialisation takes
// a lock inside the library, which parallel hashing of many files would contend on.
const EVP_MD* sha256_method() {
  static EVP_MD* method = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  if (method == nullptr) panic("sha-256 is not available");
  return method;
}
}  // namespace

struct Sha256::State {
  EVP_MD_CTX* ctx = nullptr;
  ~State() { EVP_MD_CTX_free(ctx); }
};

// The constructor panics if the context cannot be made or set to SHA-256, so a constructed hasher
// is always ready for update.
Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->ctx = EVP_MD_CTX_new();
  // The check is short-circuited, so initialisation is only tried once the context exists.
  if (state_->ctx == nullptr || EVP_DigestInit_ex(state_->ctx, sha256_method(), nullptr) != 1) {
    panic("sha-256 context could not be initialised");
  }
}

// Defaulted here, where State is a complete type, because unique_ptr needs the full type to delete
// it.
Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t size) {
  // An empty update returns before the library is called, so a null pointer with size zero is
  // accepted.
  if (size != 0 && EVP_DigestUpdate(state_->ctx, data, size) != 1) {
    panic("sha-256 update failed");
  }
}

void Sha256::update(std::string_view bytes) { update(bytes.data(), bytes.size()); }

std::array<std::uint8_t, 32> Sha256::finish() {
  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  // After the digest is read, the context is initialised again, so the next update starts a new
  // hash. A reported length other than 32 also panics.
  if (EVP_DigestFinal_ex(state_->ctx, digest.data(), &length) != 1 || length != digest.size() ||
      EVP_DigestInit_ex(state_->ctx, sha256_method(), nullptr) != 1) {
    panic("sha-256 finish failed");
  }
  return digest;
}

std::string Sha256::finish_hex() {
  const auto digest = finish();
  return to_hex(digest.data(), digest.size());
}

// Writes two digits per byte, high nibble first: 0xA7 gives "a7". A size of 0 gives an empty
// string.
std::string to_hex(const std::uint8_t* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(size * 2, '0');
  for (std::size_t i = 0; i < size; ++i) {
    out[2 * i] = kDigits[data[i] >> 4];
    out[2 * i + 1] = kDigits[data[i] & 0x0F];
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  Sha256 hasher;
  hasher.update(bytes);
  return hasher.finish_hex();
}

}  // namespace vorlen::support
