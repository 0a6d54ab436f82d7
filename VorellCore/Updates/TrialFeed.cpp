/*
 * Fills a feed template with one release's data and makes the Ed25519 signatures that go with it.
 * render checks the template, then replaces placeholders by their values in a single pass.
 * signature turns bytes into base64 text, and signedWithComment builds on it to append the
 * trailing comment. OpenSSL failures come back as a SigningError or an absent value, with the
 * error queue emptied each time. Keys are raw bytes from the caller, and none is kept between
 * calls.
 */
#include "VorellCore/Updates/TrialFeed.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <QTimeZone>

#include <array>
#include <memory>

namespace Vorell::TrialFeed {
namespace {

struct Placeholder {
  QStringView text;
  int requiredCount;
};

// These values index both the placeholder table and render's array of values, so their order must
// match the table's rows. slotCount must stay last.
enum Slot { version, date, build, minimumSystem, notes, enclosure, length, edSignature, slotCount };

const std::array<Placeholder, slotCount>& placeholders() {
  static const std::array<Placeholder, slotCount> table{{
      {u"{{VERSION}}", 2},
      {u"{{DATE}}", 1},
      {u"{{BUILD}}", 1},
      {u"{{MINIMUM_SYSTEM}}", 1},
      {u"{{NOTES}}", 1},
      {u"{{ENCLOSURE}}", 1},
      {u"{{LENGTH}}", 1},
      {u"{{SIGNATURE}}", 1},
  }};
  return table;
}

// Removes the known placeholders and refuses any brace that remains, which catches a misspelt name
// such as {{DATES}} that the counts would not notice.
bool passesChecks(const QString& templateText) {
  QString rest = templateText;
  for (const Placeholder& placeholder : placeholders()) {
    if (templateText.count(placeholder.text) != placeholder.requiredCount) return false;
    rest.remove(placeholder.text.toString());
  }
  return !rest.contains(u'{') && !rest.contains(u'}');
}

// Takes the oldest queued error as the reason and discards the rest, so that the next failure does
// not report a stale one.
QString lastSigningError(const char* step) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  QString reason = QString::fromLatin1(step);
  if (code != 0) {
    std::array<char, 256> text{};
    ERR_error_string_n(code, text.data(), text.size());
    reason += QStringLiteral(": ") + QString::fromLatin1(text.data());
  }
  return reason;
}

using KeyPointer = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// The pointer is null when OpenSSL refuses the bytes, for instance when they are not 32 long, so
// callers test it before use.
KeyPointer privateKeyFrom(const QByteArray& raw) {
  return {
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw.constData()),
                                   static_cast<size_t>(raw.size())),
      &EVP_PKEY_free};
}

}  // namespace

QString feedDate(const QDateTime& moment) {
  // Fixed tables keep the names English whatever the locale. dayOfWeek runs from 1 for Monday to 7
  // for Sunday, so Saturday is 6 and takes days[5].
  static constexpr std::array<const char*, 7> days{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static constexpr std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const QDateTime utc = moment.toUTC();
  const QDate day = utc.date();
  const QTime time = utc.time();
  return QStringLiteral("%1, %2 %3 %4 %5:%6:%7 +0000")
      .arg(QLatin1String(days[static_cast<size_t>(day.dayOfWeek() - 1)]))
      .arg(day.day(), 2, 10, QLatin1Char('0'))
      .arg(QLatin1String(months[static_cast<size_t>(day.month() - 1)]))
      .arg(day.year(), 4, 10, QLatin1Char('0'))
      .arg(time.hour(), 2, 10, QLatin1Char('0'))
      .arg(time.minute(), 2, 10, QLatin1Char('0'))
      .arg(time.second(), 2, 10, QLatin1Char('0'));
}

QString escaped(const QString& text) {
  QString out = text;
  out.replace(u'&', QStringLiteral("&amp;"));
  out.replace(u'<', QStringLiteral("&lt;"));
  out.replace(u'>', QStringLiteral("&gt;"));
  out.replace(u'"', QStringLiteral("&quot;"));
  out.replace(u'\'', QStringLiteral("&apos;"));
  return out;
}

std::optional<QString> render(const QString& templateText, const Item& item) {
  if (!passesChecks(templateText)) return std::nullopt;

  std::array<QString, slotCount> values;
  values[version] = escaped(item.version);
  values[date] = feedDate(item.published);
  values[build] = escaped(item.build);
  values[minimumSystem] = escaped(item.minimumSystemVersion);
  values[notes] = escaped(item.notes);
  values[enclosure] = escaped(item.enclosure);
  values[length] = QString::number(item.length);
  values[edSignature] = escaped(item.edSignature);

  QString out;
  out.reserve(templateText.size() + item.notes.size() + 256);
  const QStringView text(templateText);
  qsizetype position = 0;
  // Only the template is scanned, not the text already written. For a{{BUILD}}b with build 40, a
  // is copied, the nine placeholder characters give way to 40, and b follows.
  while (position < text.size()) {
    bool matched = false;
    if (text[position] == u'{') {
      for (size_t slot = 0; slot < slotCount; ++slot) {
        const QStringView placeholder = placeholders()[slot].text;
        if (text.sliced(position).startsWith(placeholder)) {
          out += values[slot];
          position += placeholder.size();
          matched = true;
          break;
        }
      }
    }
    if (!matched) {
      out += text[position];
      ++position;
    }
  }
  return out;
}

std::variant<QString, SigningError> signature(QByteArrayView bytes, const QByteArray& privateKey) {
  const KeyPointer key = privateKeyFrom(privateKey);
  if (!key) return SigningError{lastSigningError("signing: key refused")};
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    return SigningError{lastSigningError("signing: could not start")};
  }
  std::array<unsigned char, 64> signature{};
  // Goes in as the buffer's capacity and comes back as the number of bytes written: 64, which
  // makes 88 base64 characters.
  size_t signatureLength = signature.size();
  // Ed25519 signs the whole message in one call; it has no streaming form.
  if (EVP_DigestSign(context.get(), signature.data(), &signatureLength,
                     reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<size_t>(bytes.size())) != 1) {
    return SigningError{lastSigningError("signing: failed")};
  }
  return QString::fromLatin1(
      QByteArray(reinterpret_cast<const char*>(signature.data()), static_cast<qsizetype>(signatureLength)).toBase64());
}

std::variant<QByteArray, SigningError> signedWithComment(const QByteArray& bytes, const QByteArray& privateKey) {
  const auto signed_ = signature(bytes, privateKey);
  if (const auto* error = std::get_if<SigningError>(&signed_)) return *error;
  // The layout must agree to the byte with what trailingBlock in SignedFeed takes apart. The
  // length counts the bytes before the comment, so it is also the offset at which the comment
  // opens: after 1000 bytes it reads 1000. The comment itself is not signed.
  const QByteArray comment = QByteArrayLiteral("<!-- ") + signatureMarker +
                             "\nedSignature: " + std::get<QString>(signed_).toLatin1() +
                             "\nlength: " + QByteArray::number(bytes.size()) + "\n-->\n";
  QByteArray out;
  out.reserve(bytes.size() + comment.size());
  out.append(bytes).append(comment);
  return out;
}

// Absent when the key is refused or no 32-byte public key comes out of it. The 44 characters are
// the length UpdateSigningKey demands.
std::optional<QString> publicKeyText(const QByteArray& privateKey) {
  const KeyPointer key = privateKeyFrom(privateKey);
  if (!key) {
    ERR_clear_error();
    return std::nullopt;
  }
  std::array<unsigned char, 32> raw{};
  size_t rawLength = raw.size();
  if (EVP_PKEY_get_raw_public_key(key.get(), raw.data(), &rawLength) != 1 || rawLength != raw.size()) {
    ERR_clear_error();
    return std::nullopt;
  }
  return QString::fromLatin1(
      QByteArray(reinterpret_cast<const char*>(raw.data()), static_cast<qsizetype>(rawLength)).toBase64());
}

}  // namespace Vorell::TrialFeed
