// Auto-save's part on the UI thread: the song of about 10,000 written notes
// serialised into the job's memory image and handed to the writer. The
// writer's disk work is not timed; each copy is waited for outside the
// timing, so that the next one starts from the same state.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include "GeneratedScore.h"
#include "app/shell/AppFolders.h"
#include "app/shell/AppSettings.h"
#include "app/shell/AutoSave.h"
#include "app/shell/AutoSaveClient.h"
#include "platform/core/SettingsStore.h"

namespace {

class CBenchView : public CX::CAutoSaveClient {
public:
    explicit CBenchView(KE::CSong& song) : m_song(song) {}
    QString AutoSavePath() const override { return {}; }
    bool SerializeForAutoSave(std::vector<std::uint8_t>& image) override {
        m_song.SaveToMemory(image);
        m_bytes = image.size();
        return true;
    }
    bool IsAutoSaveNeeded() const override { return true; }
    void ClearAutoSaveNeeded() override {}
    std::size_t Bytes() const { return m_bytes; }

private:
    KE::CSong& m_song;
    std::size_t m_bytes = 0;
};

void BM_AutoSaveUiThread(benchmark::State& state) {
    enbench::GeneratedSong& generated = enbench::Song();
    QTemporaryDir folder;
    const QString recover = folder.filePath("Recover");
    QDir().mkpath(recover);
    CX::CAppFolders folders({folder.filePath("data"), folder.filePath("docs"), folder.filePath("share")});
    CX::CAppSettings settings(folders, CSettingsStore::AtFile(folder.filePath("Cantrix.conf").toStdString()),
                              CSettingsStore::AtFile(folder.filePath("Ondrel.conf").toStdString()));
    settings.Set(CX::ESetting::AutoSaveBackupFileCount, 3);
    CX::CAutoSave autoSave(settings, [recover] { return recover; });
    CBenchView view(*generated.song);
    for (auto _ : state) {
        autoSave.StartAutoSave(&view);
        state.PauseTiming();
        autoSave.GetWriter().WaitForAll();
        state.ResumeTiming();
    }
    state.counters["notes"] = double(generated.notes);
    state.counters["MB"] = double(view.Bytes()) / 1e6;
}
BENCHMARK(BM_AutoSaveUiThread)->MinWarmUpTime(0.2)->MinTime(1.0)->Unit(benchmark::kMillisecond);

}  // namespace
