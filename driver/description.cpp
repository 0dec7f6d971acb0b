// The face-centred session's description, from the session and the scripts in its folder.
#include "driver/description.h"

#include "driver/driver.h"
#include "records/reader.h"

namespace lido::driver {

std::optional<output::SchemeDescription> describeScheme(const Session& session,
                                                        io::Folder& folder) {
    const model::FaceCentredRuns* runs = session.faceCentred();
    if (runs == nullptr || session.runsDone() == 0) {
        return std::nullopt;
    }
    output::SchemeDescription d;
    d.scheme.kind = model::SchemeKind::FaceCentred;
    d.scheme.faceCentred = runs->options();
    if (const model::FaceCentredModel* state = runs->state(); state != nullptr) {
        d.pointCount = state->pointCount();
        d.scheme.faceCentred.first = state->stretch().first;
        d.scheme.faceCentred.last = state->stretch().last;
    }
    const auto& base = session.baseName();
    d.base = std::string(records::fileSystemName({base.data(), base.size()}));
    const std::int32_t files = session.files();
    for (std::size_t k = 0; k < runs->runs().size(); ++k) {
        output::SchemeRun run;
        run.year = static_cast<std::int32_t>(static_cast<std::int64_t>(k) / files + 1);
        run.file = static_cast<std::int32_t>(static_cast<std::int64_t>(k) % files + 1);
        const auto text = scriptText(base, run.year, run.file);
        run.script = std::string(records::fileSystemName({text.data(), text.size()}));
        run.facts = runs->runs()[k];
        if (run.facts.finished && !run.script.empty()) {
            if (const io::WholeFile script = io::readWhole(folder, run.script); script.error == 0) {
                run.scriptSize = script.bytes.size();
                run.scriptHash = output::scriptHash(script.bytes);
            }
        }
        d.runs.push_back(std::move(run));
    }
    return d;
}

int writeSchemeDescription(io::Folder& folder, const output::SchemeDescription& description) {
    const std::string bytes = output::schemeJson(description);
    const io::Opened opened =
        folder.open(output::schemeFileName(description.base), io::Access::ReadWrite, true);
    if (opened.handle < 0) {
        return opened.error;
    }
    int error = folder.isRegularFile(opened.handle) ? folder.truncate(opened.handle) : 0;
    if (error == 0) {
        error = folder.write(opened.handle, bytes.data(), bytes.size());
    }
    const int closed = folder.close(opened.handle);
    return error != 0 ? error : closed;
}

}  // namespace lido::driver
