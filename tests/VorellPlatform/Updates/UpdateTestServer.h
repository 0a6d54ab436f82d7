#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QString>

#include <map>
#include <vector>

namespace VorellTest {

// A certificate authority made for one test, and a certificate for 127.0.0.1 it signed.
struct TestAuthority {
  QSslCertificate authority;
  QSslCertificate server;
  QSslKey serverKey;

  static TestAuthority make(const char* name);
};

// An HTTPS server on the loopback interface that answers each path with a fixed response and
// keeps the requests it was sent.
class UpdateTestServer {
public:
  struct Response {
    int status = 200;
    QByteArray body;
    QByteArray location;
    // Keeps the request and never answers it.
    bool silent = false;
  };
  struct Request {
    QByteArray path;
    std::map<QByteArray, QByteArray> headers;
  };

  explicit UpdateTestServer(const TestAuthority& authority);

  QString address(const QString& path) const;
  void serve(const QByteArray& path, Response response) { responses_[path] = std::move(response); }
  const std::vector<Request>& requests() const { return requests_; }
  int requestsFor(const QByteArray& path) const;

private:
  void answer(QSslSocket* socket);

  QSslServer server_;
  std::map<QByteArray, Response> responses_;
  std::vector<Request> requests_;
  std::map<QSslSocket*, QByteArray> received_;
};

}  // namespace VorellTest
