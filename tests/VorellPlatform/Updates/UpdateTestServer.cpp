/*
 * Builds a throwaway certificate chain with OpenSSL and runs a Qt TLS server on it, so that HTTPS
 * clients can be tested within one machine. TestAuthority::make signs a server certificate with a
 * fresh authority and passes both to Qt as PEM; the constructor installs the server's half and
 * starts listening. Bytes from each socket gather in received_ until answer() sees a whole request
 * head, records it and picks the response by path. That lookup happens on arrival, so serve() has
 * to come before the client asks.
 */
#include "tests/VorellPlatform/Updates/UpdateTestServer.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QSslConfiguration>
#include <QSslSocket>

#include <memory>
#include <stdexcept>

namespace VorellTest {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

// The context supplies the keys behind symbolic values: "hash" is computed from the certificate's
// own key, "keyid" is taken from the issuer. X509_add_ext stores a copy, so the extension made
// here is still freed.
void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (!extension) throw std::runtime_error("extension");
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

Certificate makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial,
                            bool authority) {
  Certificate certificate(X509_new(), &X509_free);
  // X.509 counts versions from zero, so 2 means version 3, the one that allows extensions.
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 7 * 86400);
  X509_set_pubkey(certificate.get(), key);
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  // Without an issuer the certificate names itself, and the caller passes its own key as
  // issuerKey, which makes a self-signed root.
  X509* signer = issuer ? issuer : certificate.get();
  X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer));
  addExtension(certificate.get(), signer, NID_subject_key_identifier, "hash");
  if (authority) {
    addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    addExtension(certificate.get(), signer, NID_authority_key_identifier, "keyid");
    addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(certificate.get(), signer, NID_ext_key_usage, "serverAuth");
    // Clients match the host against these names, so the addresses from address() fit the IP
    // entry.
    addExtension(certificate.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  }
  // The signature covers the fields and extensions set above, so signing comes last.
  if (X509_sign(certificate.get(), issuerKey, EVP_sha256()) == 0) throw std::runtime_error("sign");
  return certificate;
}

QByteArray pem(X509* certificate) {
  std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
  PEM_write_bio_X509(out.get(), certificate);
  char* data = nullptr;
  // The pointer leads into the BIO's own buffer; QByteArray copies the bytes before the BIO is
  // freed.
  const long size = BIO_get_mem_data(out.get(), &data);
  return QByteArray(data, size);
}

QByteArray pem(EVP_PKEY* key) {
  std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
  PEM_write_bio_PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long size = BIO_get_mem_data(out.get(), &data);
  return QByteArray(data, size);
}

}  // namespace

TestAuthority TestAuthority::make(const char* name) {
  const Key authorityKey(EVP_EC_gen("P-256"), &EVP_PKEY_free);
  const Key serverKey(EVP_EC_gen("P-256"), &EVP_PKEY_free);
  // The authority comes first because the server certificate takes its issuer name and key
  // identifier from it.
  const Certificate authority = makeCertificate(authorityKey.get(), name, nullptr, authorityKey.get(), 1, true);
  const Certificate server =
      makeCertificate(serverKey.get(), "127.0.0.1", authority.get(), authorityKey.get(), 2, false);
  return {QSslCertificate(pem(authority.get())), QSslCertificate(pem(server.get())),
          QSslKey(pem(serverKey.get()), QSsl::Ec)};
}

UpdateTestServer::UpdateTestServer(const TestAuthority& authority) {
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  configuration.setLocalCertificate(authority.server);
  configuration.setPrivateKey(authority.serverKey);
  // The server asks clients for no certificate; the client's check of the server is unaffected.
  configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
  server_.setSslConfiguration(configuration);
  QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this] {
    // One signal can stand for several waiting connections, so the queue is drained until it gives
    // null.
    while (QTcpSocket* pending = server_.nextPendingConnection()) {
      auto* socket = static_cast<QSslSocket*>(pending);
      QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket] { answer(socket); });
      QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
      // Entries are keyed by pointer, so a later socket at the same address must not inherit old
      // bytes.
      QObject::connect(socket, &QObject::destroyed, &server_, [this, socket] { received_.erase(socket); });
      // Data may have arrived before readyRead was connected; with none, this call just returns.
      answer(socket);
    }
  });
  // Port 0 lets the system pick a free port, which address() reads back.
  if (!server_.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("listen");
}

QString UpdateTestServer::address(const QString& path) const {
  return QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
}

int UpdateTestServer::requestsFor(const QByteArray& path) const {
  int count = 0;
  for (const Request& request : requests_) count += request.path == path ? 1 : 0;
  return count;
}

void UpdateTestServer::answer(QSslSocket* socket) {
  QByteArray& received = received_[socket];
  received += socket->readAll();
  const qsizetype end = received.indexOf("\r\n\r\n");
  // The head is still incomplete; the bytes stay in received_ for the next call.
  if (end < 0) return;
  const QList<QByteArray> lines = received.left(end).split('\n');
  received.clear();
  Request request;
  const QList<QByteArray> first = lines.front().trimmed().split(' ');
  // "GET /feed HTTP/1.1" gives "/feed". A query string stays part of the path and must match in
  // serve() too.
  request.path = first.size() > 1 ? first[1] : QByteArray();
  for (qsizetype index = 1; index < lines.size(); ++index) {
    const qsizetype colon = lines[index].indexOf(':');
    if (colon > 0)
      request.headers[lines[index].left(colon).trimmed().toLower()] = lines[index].mid(colon + 1).trimmed();
  }
  requests_.push_back(request);
  const auto found = responses_.find(request.path);
  const Response response = found != responses_.end() ? found->second : Response{404, "no such page", {}};
  if (response.silent) return;
  QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Answer\r\n";
  head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n";
  if (!response.location.isEmpty()) head += "Location: " + response.location + "\r\n";
  socket->write(head + "\r\n" + response.body);
  // Qt closes the connection only after the pending response is written.
  socket->disconnectFromHost();
}

}  // namespace VorellTest
