#pragma once
// What a web server says about a download, made safe to use: the file name
// from an address or a Content-Disposition header. Plain functions over Qt
// Core, so that they can be fuzzed alone.
#include <QString>
#include <QUrl>

namespace CX::WebAddress {

// The file name a Content-Disposition header gives, RFC 6266 form first; empty when none.
QString DispositionName(const QString& header);
// The last path segment decoded and made safe to save under (or the
// Content-Disposition name when given), keeping its own extension.
QString SafeFileName(const QUrl& address, const QString& contentDisposition = {});
// Whether the name is that of a MIDI, karaoke, RIFF MIDI or song file.
bool IsMidiName(const QString& name);
// A name safe to create in a folder: no folder part, no control
// characters, none of the characters desktops refuse, not hidden.
QString MakeSafeName(const QString& name);

}  // namespace CX::WebAddress
