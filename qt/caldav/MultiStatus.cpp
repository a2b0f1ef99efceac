// SPDX-License-Identifier: MIT
#include "MultiStatus.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace hebdora::caldav {

bool Property::is(const char* wantNs, const char* wantName) const {
  return name == QLatin1String(wantName) && ns == QLatin1String(wantNs);
}

const Property* Response::found(const char* ns, const char* name) const {
  for (const PropStat& p : propStats) {
    if (p.status < 200 || p.status > 299) continue;
    for (const Property& prop : p.properties)
      if (prop.is(ns, name)) return &prop;
  }
  return nullptr;
}

int ParseStatusLine(const QString& line) {
  const QStringList parts = line.simplified().split(QLatin1Char(' '));
  if (parts.size() < 2) return 0;
  bool ok = false;
  const int status = parts[1].toInt(&ok);
  return ok && status >= 100 && status <= 599 ? status : 0;
}

namespace {

bool IsDav(const QXmlStreamReader& r, const char* name) {
  return r.name() == QLatin1String(name) && r.namespaceUri() == QLatin1String(kDav);
}

// Reads the property the reader stands at (a start element) to its end.
Property ReadProperty(QXmlStreamReader& r) {
  Property p;
  p.ns = r.namespaceUri().toString();
  p.name = r.name().toString();
  int depth = 1;
  bool inHref = false;
  QString href;
  while (depth > 0 && !r.atEnd()) {
    switch (r.readNext()) {
      case QXmlStreamReader::StartElement:
        ++depth;
        p.elements << r.namespaceUri().toString() + QLatin1Char(' ') + r.name().toString();
        if (IsDav(r, "href")) {
          inHref = true;
          href.clear();
        }
        if (r.name() == QLatin1String("comp") && r.namespaceUri() == QLatin1String(kCalDav))
          p.compNames << r.attributes().value(QLatin1String("name")).toString();
        break;
      case QXmlStreamReader::EndElement:
        --depth;
        if (inHref && IsDav(r, "href")) {
          inHref = false;
          p.hrefs << href.trimmed();
        }
        break;
      case QXmlStreamReader::Characters:
        if (inHref)
          href += r.text();
        else if (depth == 1)
          p.text += r.text();
        break;
      default:
        break;
    }
  }
  return p;
}

PropStat ReadPropStat(QXmlStreamReader& r) {
  PropStat ps;
  while (r.readNextStartElement()) {
    if (IsDav(r, "prop")) {
      while (r.readNextStartElement()) ps.properties << ReadProperty(r);
    } else if (IsDav(r, "status")) {
      ps.status = ParseStatusLine(r.readElementText());
    } else {
      r.skipCurrentElement();
    }
  }
  return ps;
}

Response ReadResponse(QXmlStreamReader& r) {
  Response resp;
  while (r.readNextStartElement()) {
    if (IsDav(r, "href")) {
      resp.href = r.readElementText().trimmed();
    } else if (IsDav(r, "status")) {
      resp.status = ParseStatusLine(r.readElementText());
    } else if (IsDav(r, "propstat")) {
      resp.propStats << ReadPropStat(r);
    } else {
      r.skipCurrentElement();
    }
  }
  return resp;
}

}  // namespace

MultiStatus ParseMultiStatus(const QByteArray& body) {
  MultiStatus ms;
  QXmlStreamReader r(body);
  if (!r.readNextStartElement() || !IsDav(r, "multistatus")) {
    ms.error = r.hasError() ? r.errorString() : QStringLiteral("not a WebDAV multistatus");
    ms.errorLine = r.lineNumber();
    return ms;
  }
  while (r.readNextStartElement()) {
    if (IsDav(r, "response")) {
      Response resp = ReadResponse(r);
      if (r.hasError()) break;
      ms.responses << resp;
    } else if (IsDav(r, "sync-token")) {
      ms.syncToken = r.readElementText().trimmed();
    } else {
      r.skipCurrentElement();
    }
  }
  if (!r.hasError()) {
    // The document must end after the multistatus.
    while (!r.atEnd()) r.readNext();
  }
  if (r.hasError()) {
    ms.error = r.errorString();
    ms.errorLine = r.lineNumber();
  }
  return ms;
}

namespace {

class Writer {
 public:
  Writer() : w(&out) {
    w.writeStartDocument();
    w.writeNamespace(QLatin1String(kDav), QStringLiteral("D"));
  }
  QXmlStreamWriter w;
  QByteArray done() {
    w.writeEndDocument();
    return out;
  }

 private:
  QByteArray out;
};

void WriteProps(QXmlStreamWriter& w, const QList<QPair<const char*, const char*>>& properties) {
  w.writeStartElement(QLatin1String(kDav), QStringLiteral("prop"));
  for (const auto& [ns, name] : properties)
    w.writeEmptyElement(QLatin1String(ns), QLatin1String(name));
  w.writeEndElement();
}

QString UtcText(const QDateTime& t) {
  return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

}  // namespace

QByteArray PropfindBody(const QList<QPair<const char*, const char*>>& properties) {
  Writer x;
  x.w.writeNamespace(QLatin1String(kCalDav), QStringLiteral("C"));
  x.w.writeNamespace(QLatin1String(kCalendarServer), QStringLiteral("CS"));
  x.w.writeNamespace(QLatin1String(kApple), QStringLiteral("A"));
  x.w.writeStartElement(QLatin1String(kDav), QStringLiteral("propfind"));
  WriteProps(x.w, properties);
  x.w.writeEndElement();
  return x.done();
}

QByteArray CalendarQueryBody(const QDateTime& start, const QDateTime& end) {
  Writer x;
  x.w.writeNamespace(QLatin1String(kCalDav), QStringLiteral("C"));
  x.w.writeStartElement(QLatin1String(kCalDav), QStringLiteral("calendar-query"));
  WriteProps(x.w, {{kDav, "getetag"}, {kCalDav, "calendar-data"}});
  x.w.writeStartElement(QLatin1String(kCalDav), QStringLiteral("filter"));
  x.w.writeStartElement(QLatin1String(kCalDav), QStringLiteral("comp-filter"));
  x.w.writeAttribute(QStringLiteral("name"), QStringLiteral("VCALENDAR"));
  x.w.writeStartElement(QLatin1String(kCalDav), QStringLiteral("comp-filter"));
  x.w.writeAttribute(QStringLiteral("name"), QStringLiteral("VEVENT"));
  x.w.writeEmptyElement(QLatin1String(kCalDav), QStringLiteral("time-range"));
  x.w.writeAttribute(QStringLiteral("start"), UtcText(start));
  x.w.writeAttribute(QStringLiteral("end"), UtcText(end));
  x.w.writeEndElement();
  x.w.writeEndElement();
  x.w.writeEndElement();
  x.w.writeEndElement();
  return x.done();
}

QByteArray SyncCollectionBody(const QString& token) {
  Writer x;
  x.w.writeStartElement(QLatin1String(kDav), QStringLiteral("sync-collection"));
  x.w.writeTextElement(QLatin1String(kDav), QStringLiteral("sync-token"), token);
  x.w.writeTextElement(QLatin1String(kDav), QStringLiteral("sync-level"), QStringLiteral("1"));
  WriteProps(x.w, {{kDav, "getetag"}});
  x.w.writeEndElement();
  return x.done();
}

QByteArray MultigetBody(const QStringList& hrefs) {
  Writer x;
  x.w.writeNamespace(QLatin1String(kCalDav), QStringLiteral("C"));
  x.w.writeStartElement(QLatin1String(kCalDav), QStringLiteral("calendar-multiget"));
  WriteProps(x.w, {{kDav, "getetag"}, {kCalDav, "calendar-data"}});
  for (const QString& href : hrefs)
    x.w.writeTextElement(QLatin1String(kDav), QStringLiteral("href"), href);
  x.w.writeEndElement();
  return x.done();
}

}  // namespace hebdora::caldav
