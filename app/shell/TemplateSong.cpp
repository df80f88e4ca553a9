#include "app/shell/TemplateSong.h"

#include "app/shell/AppSettings.h"
#include "scrivel/song/Song.h"

namespace CX {

CTemplateSong::CTemplateSong() = default;
CTemplateSong::~CTemplateSong() = default;

bool CTemplateSong::Load(CAppSettings& settings, const QString& name) {
    return LoadFile(settings.GetTemplatesFolder() + u'/' + name);
}

bool CTemplateSong::LoadFile(const QString& path) {
    m_song.reset();
    m_part = nullptr;
    KE::CSongLoadOptions options;
    // A missing template is not the user's error: the import goes on without it.
    options.quiet = true;
    std::unique_ptr<KE::CSong> song;
    if (!KE::CSong::LoadFromFile(path.toStdString(), options, song) || !song) return false;
    m_song = std::move(song);
    m_part = m_song->GetCurrentStaffArrangement();
    return true;
}

}  // namespace CX
