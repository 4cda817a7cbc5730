/*
 * Runs AES-CBC over a whole buffer in one call through OpenSSL's EVP interface. Both public
 * functions lead to one routine that differs only in a direction flag. It fits key and IV to their
 * lengths, sets up a context, and returns a null array on failure. No state survives a call.
 */
#include "AesCbc.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace aescbc {
namespace {

// Lets unique_ptr free the context on each early return.
struct CtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

QByteArray zeroFilled(const QByteArray& bytes, int size) {
  QByteArray out(size, '\0');
  // Longer input is cut and shorter input keeps the zeros: 10 key bytes for a size of 16 leave 6
  // zero bytes.
  std::memcpy(out.data(), bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), size)));
  return out;
}

QByteArray run(bool encrypting, const QByteArray& data, const QByteArray& key, const QByteArray& iv,
               int keyBytes, Padding padding) {
  if (data.isEmpty() || key.isEmpty()) return {};
  const EVP_CIPHER* cipher = keyBytes == 32 ? EVP_aes_256_cbc() : EVP_aes_128_cbc();
  const QByteArray k = zeroFilled(key, keyBytes);
  const QByteArray v = zeroFilled(iv, 16);
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return {};
  const auto* kp = reinterpret_cast<const unsigned char*>(k.constData());
  const auto* vp = reinterpret_cast<const unsigned char*>(v.constData());
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, kp, vp, encrypting ? 1 : 0) != 1) return {};
  // OpenSSL pads by default, so Padding::None has to switch it off; the final step then fails when
  // a partial block is left.
  if (EVP_CIPHER_CTX_set_padding(ctx.get(), padding == Padding::Pkcs7 ? 1 : 0) != 1) return {};
  // Leaves room for the block that padding adds: 16 bytes of data encrypt to 32.
  QByteArray out(data.size() + 32, '\0');
  int written = 0;
  int last = 0;
  auto* op = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_CipherUpdate(ctx.get(), op, &written,
                       reinterpret_cast<const unsigned char*>(data.constData()),
                       int(data.size())) != 1) {
    return {};
  }
  // Writes the last block behind the earlier output; on decryption this is where bad padding
  // shows.
  if (EVP_CipherFinal_ex(ctx.get(), op + written, &last) != 1) return {};
  out.truncate(written + last);
  // Null means failure to the callers, so a successful result of no bytes, such as a block of
  // padding alone, must not be null.
  if (out.isNull()) out = QByteArray("", 0);
  return out;
}

}  // namespace

QByteArray encrypt(const QByteArray& data, const QByteArray& key, const QByteArray& iv,
                   int keyBytes, Padding padding) {
  return run(true, data, key, iv, keyBytes, padding);
}

QByteArray decrypt(const QByteArray& data, const QByteArray& key, const QByteArray& iv,
                   int keyBytes, Padding padding) {
  return run(false, data, key, iv, keyBytes, padding);
}

}  // namespace aescbc
