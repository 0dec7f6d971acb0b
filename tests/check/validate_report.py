"""Validates a lido-check JSON report (read from standard input) against its schema, as
docs/lido-check.md documents it, and prints one summary line of its findings for the test to
compare with the check's own: "exit 1 errors 0 warnings 2 notes 3: note stretch 1/1, ...".

Exits with status 1 and the reason on standard error when the report breaks the schema.
"""
import json
import sys

SEVERITIES = ("note", "warning", "error")


def fail(reason):
    sys.stderr.write("invalid report: " + reason + "\n")
    sys.exit(1)


def expect(value, kinds, where, nullable=False):
    kinds = kinds if isinstance(kinds, tuple) else (kinds,)
    if value is None and nullable:
        return
    if isinstance(value, bool) and bool not in kinds:
        fail(f"{where} is a boolean")
    if not isinstance(value, kinds):
        fail(f"{where} is {type(value).__name__}, not {kinds}")


def keys(obj, wanted, where):
    expect(obj, dict, where)
    if list(obj.keys()) != list(wanted):
        fail(f"{where} has the keys {list(obj.keys())}, not {list(wanted)}")


def check_options(options):
    keys(options, ["stretch", "lowEnd", "highEnd", "law", "profileShape", "structures",
                   "sources"], "scheme.options")
    keys(options["stretch"], ["first", "last"], "scheme.options.stretch")
    for key in ("first", "last"):
        expect(options["stretch"][key], int, "scheme.options.stretch." + key, nullable=True)
    for end in ("lowEnd", "highEnd"):
        keys(options[end], ["kind", "rate"], "scheme.options." + end)
        if options[end]["kind"] not in ("closed", "open", "rate"):
            fail(f"scheme.options.{end}.kind " + repr(options[end]["kind"]))
        expect(options[end]["rate"], (int, float), f"scheme.options.{end}.rate",
               nullable=options[end]["kind"] != "rate")
    law = options["law"]
    keys(law, ["name", "coefficient", "breakerIndex", "waterDensity", "sandDensity", "porosity",
               "gravity"], "scheme.options.law")
    if law["name"] not in ("lido", "cerc"):
        fail("scheme.options.law.name " + repr(law["name"]))
    for key, value in law.items():
        if key != "name":
            expect(value, (int, float), "scheme.options.law." + key)
    expect(options["profileShape"], (int, float), "scheme.options.profileShape")
    for k, s in enumerate(options["structures"]):
        keys(s, ["kind", "face", "bypass", "length", "permeability"],
             f"scheme.options.structures[{k}]")
        expect(s["face"], int, f"scheme.options.structures[{k}].face")
    for k, s in enumerate(options["sources"]):
        keys(s, ["name", "first", "last", "rate", "start", "end"], f"scheme.options.sources[{k}]")
        expect(s["end"], (int, float), f"scheme.options.sources[{k}].end", nullable=True)


def main():
    raw = sys.stdin.buffer.read()
    try:
        raw.decode("ascii")
    except UnicodeDecodeError:
        fail("not plain ASCII")
    report = json.loads(raw)
    keys(report, ["schema", "folder", "answers", "scheme", "accepted", "lido", "runs",
                  "findings", "summary", "exitStatus"], "the report")
    if report["schema"] != "lido-check/1":
        fail("schema " + repr(report["schema"]))
    expect(report["folder"], str, "folder")

    answers = report["answers"]
    keys(answers, ["source", "complete", "baseName", "years", "files"], "answers")
    expect(answers["source"], str, "answers.source")
    expect(answers["complete"], bool, "answers.complete")
    for key in ("years", "files"):
        expect(answers[key], int, "answers." + key, nullable=not answers["complete"])
    expect(answers["baseName"], str, "answers.baseName", nullable=not answers["complete"])

    scheme = report["scheme"]
    keys(scheme, ["name", "from", "options"], "scheme")
    if scheme["name"] not in ("classic", "face-centred"):
        fail("scheme.name " + repr(scheme["name"]))
    face_centred = scheme["name"] == "face-centred"
    expect(scheme["from"], str, "scheme.from", nullable=True)
    if face_centred:
        check_options(scheme["options"])
    elif scheme["options"] is not None:
        fail("the classic scheme has options")

    expect(report["accepted"], list, "accepted")
    accepted_kinds = set()
    for k, acceptance in enumerate(report["accepted"]):
        keys(acceptance, ["kinds", "reason"], f"accepted[{k}]")
        expect(acceptance["reason"], str, f"accepted[{k}].reason")
        for kind in acceptance["kinds"]:
            expect(kind, str, f"accepted[{k}].kinds[]")
            accepted_kinds.add(kind)

    lido = report["lido"]
    keys(lido, ["foreseen", "exitStatus", "stage", "runsDone", "report", "stdout"], "lido")
    expect(lido["foreseen"], bool, "lido.foreseen")
    expect(lido["exitStatus"], int, "lido.exitStatus", nullable=not lido["foreseen"])
    if lido["foreseen"] and lido["exitStatus"] not in ((0, 1, 64) if face_centred else (0, 1)):
        fail("lido.exitStatus " + repr(lido["exitStatus"]))
    expect(lido["runsDone"], int, "lido.runsDone")
    for key in ("stage", "report", "stdout"):
        expect(lido[key], str, "lido." + key)
    if (lido["exitStatus"] == 1) != lido["report"].startswith("\r\nrun-time error "):
        fail("a report without a failure, or a failure without a report")
    if (lido["exitStatus"] == 64) != lido["report"].startswith("lido-run: --"):
        fail("a refusal of the options without its line, or the line without the refusal")

    run_keys = ["year", "file", "waveFile", "script", "finished", "activeFirst", "activeLast",
                "sourceIndex", "dx", "dt", "endTime", "steps", "modelTime", "stabilityNumber",
                "stabilityStep", "largestStableDt", "stretchLimit", "safeDt", "roundingVolume",
                "volumeMoved", "oddEvenAtStart", "oddEven", "oddEvenScript", "subSteps",
                "largestSubSteps", "pointsWithoutRows", "budget"]
    expect(report["runs"], list, "runs")
    for k, run in enumerate(report["runs"]):
        where = f"runs[{k}]"
        keys(run, run_keys, where)
        for key in ("year", "file", "activeFirst", "activeLast", "sourceIndex", "steps",
                    "stabilityStep"):
            expect(run[key], int, f"{where}.{key}")
        expect(run["waveFile"], str, where + ".waveFile")
        expect(run["script"], str, where + ".script", nullable=True)
        expect(run["finished"], bool, where + ".finished")
        for key in ("dx", "dt", "endTime", "modelTime"):
            expect(run[key], (int, float), f"{where}.{key}", nullable=True)
        for key in ("stabilityNumber", "largestStableDt", "stretchLimit", "safeDt",
                    "roundingVolume", "volumeMoved", "oddEvenAtStart", "oddEven",
                    "oddEvenScript"):
            expect(run[key], (int, float), f"{where}.{key}", nullable=True)
        if run["oddEven"] is None and run["oddEvenScript"] is not None:
            fail(where + " measured the script and not the result")
        for key in ("subSteps", "largestSubSteps", "pointsWithoutRows"):
            expect(run[key], int, f"{where}.{key}", nullable=True)
        if run["budget"] is not None:
            keys(run["budget"], ["lowEnd", "highEnd", "added", "removed", "stored", "residual"],
                 where + ".budget")
            for key, value in run["budget"].items():
                expect(value, (int, float), f"{where}.budget.{key}")
        if not face_centred and (run["subSteps"] is not None or run["budget"] is not None):
            fail(where + " has the face-centred scheme's values on the classic scheme")
    if sum(1 for run in report["runs"] if run["finished"]) != lido["runsDone"]:
        fail("runsDone is not the count of finished runs")

    finding_keys = ["severity", "kind", "year", "file", "source", "line", "column", "step",
                    "point", "distance", "message", "remedy", "measure", "accepted", "data"]
    expect(report["findings"], list, "findings")
    counts = {severity: 0 for severity in SEVERITIES}
    raising = 0  # warnings of kinds not accepted
    shown = []
    runs = {(run["year"], run["file"]) for run in report["runs"]}
    for k, finding in enumerate(report["findings"]):
        where = f"findings[{k}]"
        keys(finding, finding_keys, where)
        if finding["severity"] not in SEVERITIES:
            fail(where + ".severity " + repr(finding["severity"]))
        counts[finding["severity"]] += 1
        expect(finding["kind"], str, where + ".kind")
        for key in ("year", "file", "line", "column", "step", "point"):
            expect(finding[key], int, f"{where}.{key}", nullable=True)
        if (finding["year"] is None) != (finding["file"] is None):
            fail(where + " has a year without a file or a file without a year")
        if finding["year"] is not None and (finding["year"], finding["file"]) not in runs:
            fail(where + " belongs to no run")
        expect(finding["source"], str, where + ".source", nullable=True)
        expect(finding["distance"], (int, float), where + ".distance", nullable=True)
        for key in ("message", "remedy"):
            expect(finding[key], str, f"{where}.{key}")
            if not finding[key].endswith("."):
                fail(f"{where}.{key} is not a sentence")
        expect(finding["measure"], (int, float), where + ".measure", nullable=True)
        expect(finding["accepted"], bool, where + ".accepted")
        if finding["accepted"] != (finding["kind"] in accepted_kinds and
                                   finding["severity"] != "error"):
            fail(where + ".accepted does not follow the kinds accepted")
        if finding["severity"] == "warning" and not finding["accepted"]:
            raising += 1
        expect(finding["data"], dict, where + ".data")
        for key, value in finding["data"].items():
            if isinstance(value, list):
                for item in value:
                    expect(item, int, f"{where}.data.{key}[]")
            else:
                expect(value, (bool, int, float, str), f"{where}.data.{key}", nullable=True)
        run = "-" if finding["year"] is None else f"{finding['year']}/{finding['file']}"
        shown.append(f"{finding['severity']} {finding['kind']} {run}")

    summary = report["summary"]
    keys(summary, ["errors", "warnings", "notes", "accepted", "kinds"], "summary")
    if summary["accepted"] != sum(1 for finding in report["findings"] if finding["accepted"]):
        fail("the summary does not count the accepted findings")
    expect(summary["kinds"], list, "summary.kinds")
    kinds = []
    for finding in report["findings"]:
        if finding["kind"] not in kinds:
            kinds.append(finding["kind"])
    if [entry["kind"] for entry in summary["kinds"]] != kinds:
        fail("summary.kinds does not follow the findings' kinds")
    for k, entry in enumerate(summary["kinds"]):
        keys(entry, ["kind", "errors", "warnings", "notes", "runs", "largest", "largestAt",
                     "accepted"], f"summary.kinds[{k}]")
        of_kind = [finding for finding in report["findings"] if finding["kind"] == entry["kind"]]
        for severity in SEVERITIES:
            if entry[severity + "s"] != sum(1 for f in of_kind if f["severity"] == severity):
                fail(f"summary.kinds[{k}] does not count its {severity}s")
        measures = [f["measure"] for f in of_kind if f["measure"] is not None]
        if entry["largest"] != (max(measures) if measures else None):
            fail(f"summary.kinds[{k}].largest is not the largest measure")
    if [summary["errors"], summary["warnings"], summary["notes"]] != \
            [counts["error"], counts["warning"], counts["note"]]:
        fail("the summary does not count the findings")
    status = 2 if counts["error"] or lido["exitStatus"] != 0 or not lido["foreseen"] \
        else 1 if raising else 0
    if report["exitStatus"] != status:
        fail(f"exitStatus {report['exitStatus']}, the findings give {status}")
    print(f"exit {status} errors {counts['error']} warnings {counts['warning']} "
          f"notes {counts['note']}: " + ", ".join(shown))


if __name__ == "__main__":
    main()
