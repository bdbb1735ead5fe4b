#!/usr/bin/env python3
"""Sweeps random valid requests over the whole option space on large players
of several regions.

    python bench/sweep_bench.py [--regions 1,2,3:equal,4:wide] [--requests 1000]
        [--seed 1] [--timeout-ms 5000] [--kill-margin-ms 10000] [--cores 2,3]
        [--clock cpu|wall] [--rerun 10] [--rerun-times 3] [--json OUT.json]
        [--compare BEFORE.json] [--filter skill,multi] [--only-slow RUN.json [--slowest 10]]

Each region of --regions is made by tools/gen_sample_data.py with 6,000 cards
and a player owning 3,000 of them, from the generator seed given and its card
values ("standard" when not named; "equal" ties many cards of each character,
"wide" spreads their power: see --card-values of the generator). Regions are
generated once into --cache (default build/bench-data) and reused while the
generator's sources are unchanged. From --seed and each region's name the
bench draws --requests options for that region (bench/sweep_requests.py), as a
new user would try the engine; the same seed always gives a region the same
list.

Each request is answered by `recommend_driver` (from build/bench, made with
-DVDZ_BUILD_BENCH=ON, or `cmake --build build/release --target
recommend_driver`), which prepares and searches it as `recommend` does and
reports the search's end. A request ends "complete", "deadline" (the search
stopped at its timeoutMs with what it had), "error" (the engine refused it,
for example "Cannot recommend any deck"; listed by message) or "killed" (no
answer --kill-margin-ms after its deadline; the driver is restarted). With
--cores each listed core runs one driver pinned to it by taskset, so every
request still runs on one core. Times are preparation plus search, as the
driver's thread CPU time (--clock cpu, the default: other load on the core
does not count) or as wall time (--clock wall); a killed request counts its
wait. A request ending on its deadline costs about --timeout-ms, 5 seconds by
default: some accepted option values run a search to its deadline, and a long
timeout makes the run long with them. The deadline runs on wall time, so a
core shared with other work ends more requests there.

It prints per region the median, 99th percentile and slowest time, the count
above 200 ms and the count that ended on the deadline; then the --rerun slowest
requests that finished, each re-run --rerun-times times alone on one core (the
first of --cores), with the median of those runs, and the requests that ended on
their deadline, the first --rerun of them re-run once alone. Over all regions it
prints the same figures per target, live type, event kind and option, the roads
with the most slow requests, and the refusals by message. `--json` keeps every
figure and each search's deck keys; `--compare` sets an earlier run's figures
beside them and checks that deck keys agree where both runs completed.
`--filter` keeps the requests whose label holds every given word;
`--only-slow` re-runs the slowest of an earlier run in each of its regions."""

import argparse
from dataclasses import dataclass
import json
import math
from pathlib import Path
import re
import shlex
import statistics
import sys
import threading

from recommend_driver_client import DEFAULT_CACHE, Driver, DriverEnded, default_driver, region_dir, timed_request
from sweep_requests import Region, draw_requests

CARD_VALUES = ("standard", "equal", "wide")
GENERATOR_SIZE = ["--cards", "6000", "--user-cards", "3000"]
DEFAULT_REGIONS = "1,2,3:equal,4:wide"
SLOW_MS = 200  # the goal every request should meet; the tables count those above it
LATE_MS = 100  # an answer this long after the deadline counts as late (a clock check is due well before)
UNFINISHED = ("deadline", "killed", "crashed")
SHOWN_ITEMS = 8  # a printed option list longer than this is cut short


@dataclass(frozen=True)
class RegionSpec:
    """One region of the sweep: the generator's seed and card values."""

    seed: int
    values: str

    @classmethod
    def parse(cls, text):
        seed, _, values = text.partition(":")
        values = values or "standard"
        if not seed.isdigit() or values not in CARD_VALUES:
            raise ValueError(f"region {text!r} is not SEED or SEED:{'|'.join(CARD_VALUES)}")
        return cls(int(seed), values)

    @property
    def name(self):
        return f"s{self.seed}" + ("" if self.values == "standard" else f"-{self.values}")

    def path(self, cache):
        args = [*GENERATOR_SIZE, "--seed", str(self.seed), "--card-values", self.values]
        return region_dir(cache, f"6000-{self.name}", args)


# --- Running ---------------------------------------------------------------


def answer(driver, request, args):
    """One request's record: its options as sent and the driver's figures,
    with "cpu_ms" (the thread's CPU time of preparation and search) and
    "time_ms" (what the tables read: cpu_ms or ms, after --clock)."""
    options = {**request["options"], "timeoutMs": args.timeout_ms}
    try:
        figures = timed_request(driver, options, (args.timeout_ms + args.kill_margin_ms) / 1000)
    except DriverEnded:
        figures = {"status": "crashed", "ms": None}
    record = {**request, "options": options, **figures}
    if "prepare_cpu_ms" in record:
        record["cpu_ms"] = record["prepare_cpu_ms"] + record.get("search_cpu_ms", 0.0)
    return with_time(record, args.clock)


def with_time(record, clock):
    """The record with "time_ms" after `clock`; records of older drivers,
    without CPU times, read their wall time."""
    cpu = record.get("cpu_ms") if clock == "cpu" else None
    return {**record, "time_ms": cpu if cpu is not None else record.get("ms")}


def run_requests(requests, args, region_path):
    """Every request's record, in request order; one driver per core."""
    pending = iter(requests)
    results = []
    lock = threading.Lock()

    def next_request():
        with lock:
            return next(pending, None)

    def work(core):
        driver = Driver(args.driver, region_path, core)
        try:
            while (request := next_request()) is not None:
                record = answer(driver, request, args)
                with lock:
                    results.append(record)
                    report_progress(record, len(results), len(requests))
        finally:
            driver.stop()

    workers = [threading.Thread(target=work, args=(core,)) for core in args.cores or [None]]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    return sorted(results, key=lambda r: r["index"])


def report_progress(record, done, total):
    """Slow or unfinished requests as they end, and a count now and then (on
    standard error, so the printed report stays clean)."""
    if record["status"] in UNFINISHED or (record["time_ms"] or 0) > 1000:
        ms = "-" if record["time_ms"] is None else f"{record['time_ms']:.0f} ms"
        print(f"  #{record['index']} {record['status']} {ms}: {record['label']}", file=sys.stderr, flush=True)
    if done % 100 == 0 or done == total:
        print(f"[{done}/{total}]", file=sys.stderr, flush=True)


def rerun_alone(runs, args, region_path):
    """The slowest requests run again one at a time on one driver: the
    --rerun slowest that finished, --rerun-times times each, and the first
    --rerun that ended on their deadline, once each (a second deadline in a
    row settles it). Each entry holds the request's index, every re-run's
    end and time, and the median time."""
    finished = [r for r in slowest(runs, len(runs)) if r["status"] not in UNFINISHED][: args.rerun]
    unfinished = [r for r in slowest(runs, len(runs)) if r["status"] in UNFINISHED][: args.rerun]
    chosen = [(r, args.rerun_times) for r in finished] + [(r, 1) for r in unfinished]
    if not chosen:
        return []
    print(f"re-running {len(chosen)} requests alone", file=sys.stderr, flush=True)
    driver = Driver(args.driver, region_path, args.cores[0] if args.cores else None)
    alone = []
    try:
        for run, times in chosen:
            request = {k: run[k] for k in ("index", "label", "options")}
            records = [answer(driver, request, args) for _ in range(times)]
            measured = [r["time_ms"] for r in records if r["time_ms"] is not None]
            alone.append({"index": run["index"], "statuses": [r["status"] for r in records],
                          "times_ms": measured, "median_ms": statistics.median(measured) if measured else None})
    finally:
        driver.stop()
    return alone


# --- Figures ---------------------------------------------------------------


def percentile(sorted_values, share):
    """The nearest-rank percentile of an ascending list."""
    return sorted_values[max(0, math.ceil(share * len(sorted_values)) - 1)]


def figures(runs, timeout_ms):
    """Median, 99th percentile and slowest time, and the counts of each end."""
    times = sorted(r["time_ms"] for r in runs if r.get("time_ms") is not None)
    out = {"n": len(runs), "median": None, "p99": None, "max": None}
    if times:
        out.update(median=percentile(times, 0.5), p99=percentile(times, 0.99), max=times[-1])
    out["slow"] = sum(t > SLOW_MS for t in times)
    for status in ("deadline", "killed", "error", "crashed"):
        out[status] = sum(r["status"] == status for r in runs)
    # Answered, but well after the deadline had passed (wall time, as the deadline runs).
    out["late"] = sum(r["status"] != "killed" and (r.get("ms") or 0) > timeout_ms + LATE_MS for r in runs)
    return out


def fmt_ms(value):
    return "-" if value is None else f"{value:.1f}"


GROUP_HEADER = (f"{'group':<30} {'n':>5} {'median':>9} {'p99':>9} {'max':>9} {'>' + str(SLOW_MS) + 'ms':>7} "
                f"{'deadline':>8} {'killed':>6} {'error':>5}")


def group_line(name, f):
    return (f"{name:<30} {f['n']:>5} {fmt_ms(f['median']):>9} {fmt_ms(f['p99']):>9} {fmt_ms(f['max']):>9} "
            f"{f['slow']:>7} {f['deadline']:>8} {f['killed']:>6} {f['error']:>5}")


def bucket(value, edges):
    """The range of `edges` (ascending upper ends) that holds `value`."""
    low = 1
    for high in edges:
        if value <= high:
            return str(low) if low == high else f"{low}-{high}"
        low = high + 1
    return f"{low}+"


# Options whose label value names a group of its own; counts are grouped by range.
VALUED_GROUPS = ("order", "reference", "growth", "teammate")
COUNTED_GROUPS = {"limit": (1, 10, 50, 100), "excluded": (50, 600, 2000), "tiers": (8, 20, 32),
                  "single-configs": (3, 20, 50)}


def groups_of(run):
    """The table rows a request counts in: its target, live type and event
    kind, each option it holds, and the range of its counts."""
    words = run["label"].split()
    target, live, kind, tags = words[0], words[1], words[2], words[3:]
    out = [f"target {target}", f"live {live}", f"event {kind}"]
    for tag in tags:
        name, _, value = tag.partition(":")
        if name in COUNTED_GROUPS:
            out.append(f"{name} {bucket(int(value), COUNTED_GROUPS[name])}")
        elif name in VALUED_GROUPS:
            out.append(f"{name} {value}")
        else:
            out.append(name)
    return out


def print_groups(runs, timeout_ms):
    grouped = {}
    for run in runs:
        for group in groups_of(run):
            grouped.setdefault(group, []).append(run)
    print(GROUP_HEADER)
    for name in sorted(grouped, key=lambda g: (g.split()[0] not in ("target", "live", "event"), g)):
        print(group_line(name, figures(grouped[name], timeout_ms)))


def print_slowest_roads(runs, timeout_ms, count):
    """The target, live type and event kind triples with the most requests
    above the goal, then the slowest."""
    roads = {}
    for run in runs:
        roads.setdefault(" ".join(run["label"].split()[:3]), []).append(run)
    table = [(name, figures(group, timeout_ms)) for name, group in roads.items()]
    table.sort(key=lambda row: (row[1]["slow"], row[1]["max"] or 0), reverse=True)
    print(GROUP_HEADER)
    for name, f in table[:count]:
        if f["slow"]:
            print(group_line(name, f))


def slowest(runs, count):
    """The `count` slowest runs, killed and crashed ones first."""
    def cost(r):
        return (r["status"] in ("killed", "crashed"), r.get("time_ms") or 0)
    return sorted(runs, key=cost, reverse=True)[:count]


def print_run(r, before, alone):
    line = (f"{r['index']:>5} {fmt_ms(r.get('time_ms')):>10} {r['status']:<9} {r.get('pool', '-'):>5} "
            f"{r.get('nodes', '-'):>14}")
    if alone is not None:
        again = alone.get(r["index"])
        ends = "/".join(sorted(set(again["statuses"]))) if again else "-"
        line += f" {fmt_ms(again and again['median_ms']):>10} {ends:<9}"
    if before:
        old = before.get(r["index"])
        line += f" {fmt_ms(old and old.get('time_ms')):>10} {old['status'] if old else '-':<9}"
    print(f"{line}  {r['label']}")
    print(f"      {shown_options(r['options'])}" + (f"\n      error: {r['error']}" if r.get("error") else ""))


def shown_options(options):
    """The options as JSON, with lists longer than SHOWN_ITEMS cut short and
    their length given (--json keeps them whole)."""
    def cut(value):
        if isinstance(value, list) and len(value) > SHOWN_ITEMS:
            return [*value[:SHOWN_ITEMS], f"... {len(value)} items"]
        return value
    return json.dumps({key: cut(value) for key, value in options.items()})


def print_runs(runs, before, alone):
    """Runs with their full options, each beside its re-runs alone and its
    earlier run when there are any."""
    print(f"{'#':>5} {'ms':>10} {'end':<9} {'pool':>5} {'nodes':>14}"
          + (f" {'alone ms':>10} {'alone':<9}" if alone is not None else "")
          + (f" {'before ms':>10} {'before':<9}" if before else "") + "  label")
    for r in runs:
        print_run(r, before, alone)


def print_errors(runs):
    by_message = {}
    for r in runs:
        if r["status"] == "error":
            by_message.setdefault(re.sub(r"\d+", "N", r["error"]), []).append(r)
    if not by_message:
        print("none")
    for message, failed in sorted(by_message.items(), key=lambda item: -len(item[1])):
        slowest_ms = max((r["time_ms"] for r in failed if r.get("time_ms") is not None), default=None)
        examples = " ".join(f"{r['region']}#{r['index']}" for r in failed[:8])
        print(f"{len(failed):>5}  {message}  (slowest {fmt_ms(slowest_ms)} ms; {examples})")


def print_summary(name, f):
    print(f"{name}: {f['n']} requests; median {fmt_ms(f['median'])} ms, 99th percentile {fmt_ms(f['p99'])} ms, "
          f"slowest {fmt_ms(f['max'])} ms; {f['slow']} above {SLOW_MS} ms; {f['deadline']} ended on their "
          f"deadline, {f['late']} answered over {LATE_MS} ms after it, {f['killed']} killed; {f['error']} refused"
          + (f"; {f['crashed']} CRASHED" if f["crashed"] else ""))


def comparable(run):
    return json.dumps({k: v for k, v in run["options"].items() if k != "timeoutMs"}, sort_keys=True)


def print_comparison(runs, before):
    """How each request's end changed, and whether deck keys agree where
    both runs completed."""
    changes, agree, differ, unmatched = {}, 0, [], 0
    for r in runs:
        old = before.get(r["index"])
        if old is None or comparable(old) != comparable(r):
            unmatched += 1
            continue
        change = f"{old['status']} -> {r['status']}"
        changes[change] = changes.get(change, 0) + 1
        if old["status"] == r["status"] == "complete":
            if old.get("keys") == r.get("keys"):
                agree += 1
            else:
                differ.append(r)
    print("ends, before -> now: " + ", ".join(f"{c} {n}" for c, n in sorted(changes.items())))
    if unmatched:
        print(f"{unmatched} requests have no request with the same options in the earlier run")
    print(f"deck keys where both completed: {agree} agree, {len(differ)} DIFFER")
    for r in differ[:20]:
        print(f"  #{r['index']} {r['label']}: before {before[r['index']].get('keys')} now {r.get('keys')}")


def print_region(result, before, args):
    """A region's summary, its slowest requests re-run alone and the
    requests that ended on their deadline."""
    runs, name = result["runs"], result["name"]
    alone = {entry["index"]: entry for entry in result["alone"]}
    print(f"\n=== region {name} ({result['path']}) ===\n")
    print_summary("now", figures(runs, args.timeout_ms))
    if before is not None:
        earlier = [before[r["index"]] for r in runs if r["index"] in before]
        print_summary("before", figures(earlier, args.before_timeout_ms))
        print_comparison(runs, before)
    finished = [r for r in slowest(runs, len(runs)) if r["status"] not in UNFINISHED]
    count = args.rerun or 10
    print(f"\nslowest {min(count, len(finished))} that finished"
          + (f", re-run alone (median of {args.rerun_times})" if args.rerun else "") + "\n")
    print_runs(finished[:count], before, alone if args.rerun else None)
    unfinished = [r for r in slowest(runs, len(runs)) if r["status"] in UNFINISHED]
    if unfinished:
        print(f"\n{len(unfinished)} ended on their deadline or did not answer"
              + (f"; the first {min(args.rerun, len(unfinished))} re-run alone once" if args.rerun else "") + "\n")
        print_runs(unfinished, before, alone if args.rerun else None)


# --- Choosing the requests -------------------------------------------------


def load_document(path):
    """An earlier --json run as {region name: its result}; a run of one
    region written before regions were named is seed 1's."""
    document = json.loads(Path(path).read_text())
    if "regions" not in document:
        document["regions"] = [{"name": "s1", "path": document.get("region", "-"), "runs": document["runs"],
                                "alone": []}]
    return document


def chosen_requests(args, name, region, earlier):
    """The requests run on the region `name`: drawn from --seed and the
    region's name, so that regions draw lists of their own, or the slowest
    of an earlier run."""
    if args.only_slow:
        requests = [{k: r[k] for k in ("index", "label", "options")} for r in slowest(earlier, args.slowest)]
    else:
        requests = draw_requests(region, f"{args.seed}:{name}", args.requests)
    words = [w for w in args.filter.split(",") if w]
    return [r for r in requests if all(word in r["label"] for word in words)]


def write_json(path, args, results):
    document = {"seed": args.seed, "timeout_ms": args.timeout_ms, "kill_margin_ms": args.kill_margin_ms,
                "clock": args.clock, "regions": results}
    Path(path).write_text(json.dumps(document, indent=1) + "\n")


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--regions", default=DEFAULT_REGIONS,
                        help="comma-separated regions, each SEED or SEED:standard|equal|wide")
    parser.add_argument("--requests", type=int, default=1000, help="how many requests to draw per region")
    parser.add_argument("--seed", type=int, default=1, help="seed of the request drawing")
    parser.add_argument("--timeout-ms", type=int, default=5000,
                        help="each request's timeoutMs; every request that ends on its deadline costs this much")
    parser.add_argument("--kill-margin-ms", type=int, default=10000,
                        help="how long after its deadline a request without answer is killed")
    parser.add_argument("--cores", default="", help="comma-separated cores, one pinned driver each")
    parser.add_argument("--clock", choices=("cpu", "wall"), default="cpu",
                        help="the time the figures read: the driver thread's CPU time or wall time")
    parser.add_argument("--rerun", type=int, default=10,
                        help="how many of each region's slowest requests are re-run alone (0: none)")
    parser.add_argument("--rerun-times", type=int, default=3, help="how often each finished one is re-run")
    parser.add_argument("--json", help="write every figure to this file")
    parser.add_argument("--compare", help="a --json file of an earlier run to compare with")
    parser.add_argument("--filter", default="", help="comma-separated words every chosen request's label holds")
    parser.add_argument("--only-slow", help="re-run the slowest requests of this --json file instead of drawing")
    parser.add_argument("--slowest", type=int, default=10, help="how many requests per region --only-slow takes")
    parser.add_argument("--list", action="store_true", help="print the chosen requests and stop")
    parser.add_argument("--driver", default=str(default_driver()), help="the recommend_driver executable")
    parser.add_argument("--cache", default=str(DEFAULT_CACHE), help="where the generated regions are kept")
    args = parser.parse_args()
    args.cores = [int(c) for c in args.cores.split(",") if c]
    if not 1 <= args.timeout_ms <= 300000:
        parser.error("--timeout-ms must be in 1..300000, as the options reader accepts")
    if args.rerun < 0 or args.rerun_times < 1:
        parser.error("--rerun must be at least 0 and --rerun-times at least 1")
    try:
        args.regions = [RegionSpec.parse(text) for text in args.regions.split(",") if text]
    except ValueError as error:
        parser.error(str(error))
    return parser, args


def main():
    parser, args = parse_args()
    earlier_runs = {}
    if args.only_slow:
        document = load_document(args.only_slow)
        earlier_runs = {result["name"]: [with_time(r, args.clock) for r in result["runs"]]
                        for result in document["regions"]}
        args.regions = [RegionSpec.parse(name[1:].replace("-", ":", 1)) for name in earlier_runs]
    before_regions, args.before_timeout_ms = {}, None
    if args.compare:
        document = load_document(args.compare)
        args.before_timeout_ms = document["timeout_ms"]
        before_regions = {result["name"]: result for result in document["regions"]}
    if not args.list and not Path(args.driver).exists():
        parser.error(f"{args.driver} is missing: build the recommend_driver target")

    if not args.list:
        print(f"$ {shlex.join(['python', *sys.argv])}")
        print(f"regions {', '.join(spec.name for spec in args.regions)}; requests of seed {args.seed}, "
              f"timeoutMs {args.timeout_ms}, killed {args.kill_margin_ms} ms after it, driver {args.driver}"
              + (f", cores {','.join(map(str, args.cores))}" if args.cores else ", one unpinned process")
              + f"; times are preparation plus search in ms, {args.clock} time")
    results = []
    for spec in args.regions:
        region_path = spec.path(args.cache)
        requests = chosen_requests(args, spec.name, Region.load(region_path), earlier_runs.get(spec.name, []))
        if args.list:
            for r in requests:
                print(f"{spec.name} {r['index']:>5} {r['label']}\n      {json.dumps(r['options'])}")
            continue
        print(f"region {spec.name}: {len(requests)} requests", file=sys.stderr, flush=True)
        runs = [{**r, "region": spec.name} for r in run_requests(requests, args, region_path)]
        results.append({"name": spec.name, "path": region_path.name, "runs": runs,
                        "alone": rerun_alone(runs, args, region_path) if args.rerun else []})
    if args.list:
        return
    if args.json:
        write_json(args.json, args, results)

    for result in results:
        before = before_regions.get(result["name"])
        if args.compare and before is not None and before["path"] != result["path"]:
            print(f"\nthe earlier run of {result['name']} used {before['path']}, of other generator sources: "
                  "its figures and deck keys may differ for that reason alone")
        before_runs = None
        if before is not None:
            before_runs = {r["index"]: with_time(r, args.clock) for r in before["runs"]}
        print_region(result, before_runs, args)
    everything = [r for result in results for r in result["runs"]]
    print("\n=== all regions ===\n")
    print_summary("now", figures(everything, args.timeout_ms))
    print("\nby group\n")
    print_groups(everything, args.timeout_ms)
    print("\nroads (target, live type, event) with the most requests above the goal\n")
    print_slowest_roads(everything, args.timeout_ms, 15)
    print("\nrefused, by message (digits as N)\n")
    print_errors(everything)


if __name__ == "__main__":
    main()
