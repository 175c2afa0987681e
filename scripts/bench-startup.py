#!/usr/bin/env python3
"""Start-up benchmark: the application against a bare Qt Quick window.

Builds (Release, no sanitizers, in a build folder of its own) the bare reference window
(one 1200x688 Window with one Rectangle), the same with one line of text in the default font
(the "text" window: the first text of a process pays for the font set-up), the floor window (what the application's first screen
must have, alone: Qt Quick Templates controls in Quick Layouts, texts in the application fonts, SVG
icons, the no-device picture, and an HTTPS request after the first frame) and the product binary
itself (`velmor`, as users run it), then starts them interleaved (each round in an order turned
one step further), each run in a private XDG tree, and prints per case the medians, each with its
ratio to the bare window.

The product binary gets the benchmark's probe preloaded (LD_PRELOAD), which measures inside the
process, and for a device case also the emulated headset (tests/support/hid with the family's
command set), whose hid_* functions then come before those of the hidapi library the product
links: the product itself, unchanged, finds the emulated headset or dongle, set up at start and
plugged in again later. With no device it talks to the real hidapi. With --stand-in the
benchmark's stand-in executable (the same start-up, built against the emulated hid_* functions,
with the same measuring run) runs beside it, with its difference to the product binary.

  none    no device, the legal terms accepted;
  legal   no device, a first run: the legal terms screen;
  wired   a kestrin_2 headset on its cable plugged in at start, terms accepted;
  dongle  a kestrin_2 dongle plugged in at start, terms accepted.

Figures: the first frame; the first frame with the title bar whole; the first complete frame (the title bar with all its buttons, each
with a width and a place of its own, and the screen whole: a screen, no loader or picture on
view still loading); the frames with a partial screen (something on view but not whole, or a
battery level that the headset did not give); the peak memory (VmHWM) over the first --hold-s
seconds (every process, the bare window too, stays that long); the CPU time to the first frame.
With a device also: the headset values on screen (the first frame with the headset screen whole
and the headset's own battery level), from launch, from the end of the device's set-up (the
headset's last reply before its UI model became current) and from that UI-model switch, and the
same for a later plug-in (the device pulled out and a new
one plugged in), with the longest GUI-thread stall (a 1 ms heartbeat timer; also the most CPU
time the GUI thread used between two heartbeats) and the device I/O made on the GUI thread.

With --load N, N busy loops of normal priority run beside every measured process on the same
cores, as other work on a busy machine does (a build, a game, a desktop still logging in), and the
longest GUI-thread stall is taken apart: the GUI thread's own CPU work in it, its wait for a core
(its run-queue wait, from the kernel's schedstat) and the rest, when it was blocked (waiting for a
lock or for I/O; the heartbeat's own 1 ms sleep counts here too); the longest such block between two
beats is given on its own.

Quit time: with --quit-after-ms (a comma-separated list of moments after the launch), each product
binary of a device case is also started --quit-runs times per moment, asked to stop (SIGTERM) at
that moment, and timed from the request to the end of its process (a run that has not ended
after 20 s is killed and counted as 20 s). A measured run that has not ended 20 s after its hold
is killed too, and counted apart.

With --floor-parts the floor window also runs with each group of its parts left out in turn
(controls: Templates and Quick Layouts; pictures; texts with the application fonts; the request),
and with all of them left out, so that the figures show what each costs.

With --desktop every program runs in a desktop session: a session bus of the benchmark's own, on
which the desktop portal answers the settings that the application asks for (after
--portal-delay-ms, as a portal that is still starting does). Without it no session bus is found.

With --compare DIR the product binary of a second build (an earlier tree, built the same way)
runs interleaved with the first, with this build's probe and emulated headset, against the same
bare window, and gets a column of its own.

Every process runs pinned to the same two cores (--cpus: the driver pins itself and its children
inherit it), so that the figures do not depend on how many cores the machine has free at the
moment, and the app's threads compete for cores as on a small machine. Each is started through a
small launcher (bench_startup_launch) that takes the launch moment just before it replaces
itself with the program, so that no interpreter's process start is counted.

    scripts/bench-startup.py [--runs N] [--build-dir DIR] [--compare DIR] [--no-build]
                             [--platform offscreen] [--hold-s 10] [--cases none,legal,wired,dongle]
                             [--cpus 2,3] [--load 0] [--quit-after-ms 600,3000] [--quit-runs 5]
                             [--floor-parts] [--stand-in] [--desktop] [--portal-delay-ms 0]
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build(build_dir):
    if not os.path.exists(os.path.join(build_dir, "build.ninja")):
        launcher = []
        if shutil.which("ccache"):
            launcher = ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache", "-DCMAKE_C_COMPILER_LAUNCHER=ccache"]
        subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", "-DVELMOR_SANITIZE=OFF",
                        "-DVELMOR_BUILD_TESTS=ON"] + launcher,
                       check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "--target", "bench_startup_bare",
                    "bench_startup_floor", "bench_startup_app", "bench_startup_launch",
                    "bench_startup_product_probe", "bench_startup_headset", "bench_startup_desktop", "velmor",
                    "--", "-j4"], check=True,
                   stdout=subprocess.DEVNULL)


def private_tree(root, consent):
    """A fresh XDG tree, with the legal terms accepted or not."""
    for folder in ("data", "config", "cache", "runtime", "tmp"):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    os.chmod(os.path.join(root, "runtime"), 0o700)
    app_data = os.path.join(root, "data", "Velmor", "Velmor")
    os.makedirs(app_data, exist_ok=True)
    if consent:
        with open(os.path.join(app_data, "settings.ini"), "w") as f:
            f.write("[General]\nlicense_accepted=true\n")


CASES = {"none": ("none", True), "legal": ("none", False), "wired": ("wired", True),
         "dongle": ("dongle", True)}


FLOOR_PARTS = ("controls", "pictures", "texts", "request")


# A session bus address where no bus listens: the runs find none.
NO_BUS = "unix:path=/nonexistent/velmor-bench-no-bus"


class DesktopSession:
    """The benchmark's desktop session (bench_startup_desktop): a session bus of its own, on which
    nothing of the machine's is started, with the desktop portal's settings on it."""

    def __init__(self, bench_dir, portal_delay_ms):
        env = dict(os.environ, VELMOR_BENCH_PORTAL_DELAY_MS=str(portal_delay_ms))
        self.process = subprocess.Popen([os.path.join(bench_dir, "bench_startup_desktop")], env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        word, _, self.address = self.process.stdout.readline().decode().strip().partition(" ")
        if word != "ready" or not self.address:
            self.close()
            sys.exit("the benchmark's desktop session did not start")

    def close(self):
        # It ends its bus and itself once its standard input closes.
        self.process.stdin.close()
        self.process.wait(timeout=30)


def run_env(case, platform, scratch, hold_s, floor_without="", extra_env=None):
    device, consent = CASES[case]
    shutil.rmtree(scratch, ignore_errors=True)
    private_tree(scratch, consent)
    env = dict(os.environ)
    env.update({
        "HOME": scratch,
        "XDG_DATA_HOME": os.path.join(scratch, "data"),
        "XDG_CONFIG_HOME": os.path.join(scratch, "config"),
        "XDG_CACHE_HOME": os.path.join(scratch, "cache"),
        "XDG_RUNTIME_DIR": os.path.join(scratch, "runtime"),
        "TMPDIR": os.path.join(scratch, "tmp"),
        "QT_QPA_PLATFORM": platform,
        "VELMOR_BENCH_DEVICE": device,
        "VELMOR_BENCH_HOLD_MS": str(int(hold_s * 1000)),
        "VELMOR_BENCH_FLOOR_WITHOUT": floor_without,
    })
    env.update(extra_env or {})
    env.pop("QT_LOGGING_RULES", None)
    return env


# How long a process asked to quit (or at the end of its hold) may take before it counts as hung.
QUIT_LIMIT_S = 20


def quit_once(exe, case, platform, scratch, launcher, after_ms, extra_env=None):
    """Starts `exe`, asks it to stop `after_ms` after its launch and returns the milliseconds from
    that request to the end of its process."""
    env = run_env(case, platform, scratch, QUIT_LIMIT_S * 2, "", extra_env)
    proc = subprocess.Popen([launcher, exe], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    key, _, value = proc.stdout.readline().decode().strip().partition("=")
    launched = int(float(value)) if key == "launch_clock_ns" else time.monotonic_ns()
    delay = (launched + after_ms * 1000000 - time.monotonic_ns()) / 1e9
    if delay > 0:
        time.sleep(delay)
    asked = time.monotonic_ns()
    proc.send_signal(signal.SIGTERM)
    try:
        proc.communicate(timeout=QUIT_LIMIT_S)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        return QUIT_LIMIT_S * 1000.0
    ended = time.monotonic_ns()
    if proc.returncode != 0:
        sys.stderr.write("%s (%s) asked to stop at %d ms ended with %d\n" % (exe, case, after_ms, proc.returncode))
    return (ended - asked) / 1e6


def run_once(exe, case, platform, scratch, hold_s, launcher, floor_without="", extra_env=None):
    env = run_env(case, platform, scratch, hold_s, floor_without, extra_env)
    proc = subprocess.Popen([launcher, exe], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    stuck = False
    try:
        out, err = proc.communicate(timeout=hold_s + QUIT_LIMIT_S)
    except subprocess.TimeoutExpired:
        # It did not end when its hold was over (its quit hangs): what it measured until then
        # counts, and the run is counted apart as one that did not end.
        proc.kill()
        out, err = proc.communicate()
        stuck = True
    proc.stdout, proc.stderr = out, err
    values = {"did_not_end": 1.0} if stuck else {}
    for line in proc.stdout.decode(errors="replace").splitlines():
        key, sep, value = line.partition("=")
        if sep:
            values[key.strip()] = float(value)
    if proc.returncode == 2 and "first_frame_clock_ns" in values:
        # Timed out waiting for a whole screen (a title bar that never laid out, say): a run that
        # never showed what the user waits for; counted apart.
        sys.stderr.write("%s (%s): %s" % (exe, case, proc.stderr.decode(errors="replace")[-300:]))
        return None
    if (proc.returncode != 0 and not stuck) or "first_frame_clock_ns" not in values:
        sys.exit("%s (%s) failed with %d:\n%s" % (exe, case, proc.returncode,
                                                 proc.stderr.decode(errors="replace")[-2000:]))

    launched = values["launch_clock_ns"]

    def since_launch(key):
        return (values[key] - launched) / 1e6

    values["first_frame_ms"] = since_launch("first_frame_clock_ns")
    values["peak_mb"] = values["peak_rss_hold_kb"] / 1024.0
    for moment in ("values", "unplugged", "plugin_values"):
        if "peak_rss_%s_kb" % moment in values:
            values["peak_%s_mb" % moment] = values["peak_rss_%s_kb" % moment] / 1024.0
    if "first_complete_clock_ns" in values:
        values["first_complete_ms"] = since_launch("first_complete_clock_ns")
    if values.get("title_bar_clock_ns"):
        values["title_bar_ms"] = since_launch("title_bar_clock_ns")
    if "values_clock_ns" in values:
        values["launch_to_values_ms"] = since_launch("values_clock_ns")
        values["setup_to_values_ms"] = (values["values_clock_ns"] - values["setup_end_clock_ns"]) / 1e6
        if "values_mute_clock_ns" in values:
            values["setup_to_mute_ms"] = (values["values_mute_clock_ns"] - values["setup_end_clock_ns"]) / 1e6
        if "model_switch_clock_ns" in values:
            values["switch_to_values_ms"] = (values["values_clock_ns"] - values["model_switch_clock_ns"]) / 1e6
        values["launch_to_setup_end_ms"] = since_launch("setup_end_clock_ns")
    return values


def median(runs, key):
    values = [r[key] for r in runs if key in r]
    return statistics.median(values) if values else float("nan")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=10, help="runs of each program per case (at least 10)")
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "bench-startup"))
    parser.add_argument("--compare", help="build folder of an earlier tree, run interleaved as 'before'")
    parser.add_argument("--no-build", action="store_true", help="use the executables already built")
    parser.add_argument("--platform", default="offscreen", help="QT_QPA_PLATFORM for the runs")
    parser.add_argument("--hold-s", type=float, default=10.0, help="seconds each process stays (peak memory)")
    parser.add_argument("--cases", default="none,legal,wired,dongle")
    parser.add_argument("--cpus", default="2,3",
                        help="the cores every run is pinned to (a comma-separated list; empty: not pinned)")
    parser.add_argument("--load", type=int, default=0,
                        help="busy loops of normal priority that run beside every measured process on its cores")
    parser.add_argument("--quit-after-ms", default="",
                        help="moments after the launch (comma-separated) at which the product binary of each "
                             "device case is asked to stop, timing its end (empty: no quit runs)")
    parser.add_argument("--quit-runs", type=int, default=5, help="quit runs per moment, case and product binary")
    parser.add_argument("--floor-parts", action="store_true",
                        help="also run the floor window without each group of its parts, and without all")
    parser.add_argument("--stand-in", action="store_true",
                        help="also run the stand-in executable beside the product binary")
    parser.add_argument("--desktop", action="store_true",
                        help="run in a desktop session: a session bus of the benchmark's own with the "
                             "desktop portal's settings on it (without: no session bus)")
    parser.add_argument("--portal-delay-ms", type=int, default=0,
                        help="with --desktop: how long the portal takes to answer (one that is starting)")
    args = parser.parse_args()
    runs = max(args.runs, 10)
    cases = args.cases.split(",")

    if not args.no_build:
        build(args.build_dir)
    if args.cpus:
        os.sched_setaffinity(0, {int(cpu) for cpu in args.cpus.split(",")})

    bench_dir = os.path.join(args.build_dir, "tests", "benchmarks", "startup")
    # Every run finds the same session bus: the benchmark's own desktop session, or none.
    desktop = DesktopSession(bench_dir, args.portal_delay_ms) if args.desktop else None
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = desktop.address if desktop else NO_BUS
    bare = os.path.join(bench_dir, "bench_startup_bare")
    floor = os.path.join(bench_dir, "bench_startup_floor")
    launcher = os.path.join(bench_dir, "bench_startup_launch")
    probe = os.path.join(bench_dir, "libbench_startup_product_probe.so")
    headset = os.path.join(bench_dir, "libbench_startup_headset.so")

    def product_env(case):
        # The emulated headset after the probe: the probe's timed hid_* calls pass on to it.
        preload = [probe] + ([headset] if CASES[case][0] != "none" else [])
        return {"LD_PRELOAD": ":".join(preload)}

    def product(build_dir):
        return os.path.join(build_dir, "src", "app", "velmor")

    # (column, executable, whether it is a product binary that gets the preloaded modules)
    apps = [("after" if args.compare else "product", product(args.build_dir), True)]
    if args.compare:
        apps.insert(0, ("before", product(args.compare), True))
    if args.stand_in:
        apps.append(("stand-in", os.path.join(bench_dir, "bench_startup_app"), False))
    text_env = {"VELMOR_BENCH_BARE_TEXT": "1"}

    def app_env(preloaded, case):
        return product_env(case) if preloaded else None

    # The machine's other work: started after the pinning, so that it shares the measured cores.
    busy = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(args.load)]
    quit_moments = [int(ms) for ms in args.quit_after_ms.split(",") if ms]
    quits = {}
    load_before = os.getloadavg()[0]
    scratch_root = tempfile.mkdtemp(prefix="velmor-bench-startup-")
    try:
        scratch = os.path.join(scratch_root, "run")
        # One warm-up run of each, so that the first measured run does not pay for cold caches.
        run_once(bare, "none", args.platform, scratch, 0, launcher)
        run_once(floor, "none", args.platform, scratch, 0, launcher)
        for _, exe, preloaded in apps:
            run_once(exe, "none", args.platform, scratch, 0, launcher, extra_env=app_env(preloaded, "none"))
        bare_runs = []
        text_runs = []
        # The floor window whole ("") and, with --floor-parts, without each group of its parts.
        floor_variants = [""]
        if args.floor_parts:
            floor_variants += list(FLOOR_PARTS) + [",".join(FLOOR_PARTS)]
        floor_runs = {variant: [] for variant in floor_variants}
        results = {(name, case): [] for name, _, _ in apps for case in cases}
        failures = {}
        # Each round starts one step further along the list: a run is a few milliseconds faster
        # after another than after itself (caches), and no program nor case is to be always the
        # one that follows the same other.
        jobs = [(None, bare, "none", "", None), ("text", bare, "none", "", text_env)] + \
            [("floor", floor, "none", v, None) for v in floor_variants] + \
            [(name, exe, case, "", app_env(preloaded, case)) for case in cases for name, exe, preloaded in apps]
        for round_index in range(runs):
            shift = round_index % len(jobs)
            for name, exe, case, without, extra_env in jobs[shift:] + jobs[:shift]:
                values = run_once(exe, case, args.platform, scratch, args.hold_s, launcher, without, extra_env)
                if name is None:
                    bare_runs.append(values)
                elif name == "text":
                    text_runs.append(values)
                elif name == "floor":
                    floor_runs[without].append(values)
                elif values is None:
                    failures[(name, case)] = failures.get((name, case), 0) + 1
                else:
                    results[(name, case)].append(values)
        quit_jobs = [(name, exe, case, after, app_env(preloaded, case))
                     for case in cases if CASES[case][0] != "none" for after in quit_moments
                     for name, exe, preloaded in apps if preloaded]
        for round_index in range(args.quit_runs if quit_jobs else 0):
            shift = round_index % len(quit_jobs)
            for name, exe, case, after, extra_env in quit_jobs[shift:] + quit_jobs[:shift]:
                quits.setdefault((name, case, after), []).append(
                    quit_once(exe, case, args.platform, scratch, launcher, after, extra_env))
    finally:
        for loop in busy:
            loop.kill()
            loop.wait()
        shutil.rmtree(scratch_root, ignore_errors=True)
        if desktop:
            desktop.close()

    load_after = os.getloadavg()[0]
    print("Start-up, median of %d interleaved runs each, QT_QPA_PLATFORM=%s, pinned to cores %s, "
          "load average %.1f at the start and %.1f at the end, on %d cores"
          % (runs, args.platform, args.cpus or "(none)", load_before, load_after, os.cpu_count()))
    print("machine's other work on those cores: %s"
          % ("%d busy loop(s) of normal priority" % args.load if args.load else "none of the benchmark's"))
    print("session bus: %s" % ("the benchmark's own, with the desktop portal answering after %d ms"
                                % args.portal_delay_ms if desktop else "none"))
    print("bare window: first frame %.1f ms, peak memory over %g s %.1f MB"
          % (median(bare_runs, "first_frame_ms"), args.hold_s, median(bare_runs, "peak_mb")))
    text_frame = median(text_runs, "first_frame_ms")
    print("text window (bare, with one line of text in the default font): first frame %.1f ms (%.2fx bare), "
          "peak memory over %g s %.1f MB" % (text_frame, text_frame / median(bare_runs, "first_frame_ms"),
                                            args.hold_s, median(text_runs, "peak_mb")))
    for without, variant_runs in floor_runs.items():
        print("floor window%s: first frame %.1f ms (%.2fx bare), peak memory over %g s %.1f MB (%.2fx bare)"
              % (" without " + without.replace(",", ", ") if without else "",
                 median(variant_runs, "first_frame_ms"),
                 median(variant_runs, "first_frame_ms") / median(bare_runs, "first_frame_ms"), args.hold_s,
                 median(variant_runs, "peak_mb"), median(variant_runs, "peak_mb") / median(bare_runs, "peak_mb")))
    names = [name for name, _, _ in apps]
    header = "%-7s %-44s" % ("case", "figure") + "".join("%10s %7s %7s" % (n, "x bare", "x text") for n in names)
    print(header)
    rows = (("first_frame_ms", "first frame (ms)", "first_frame_ms"),
            ("title_bar_ms", "title bar drawn whole (ms)", "first_frame_ms"),
            ("first_complete_ms", "first complete frame (ms)", "first_frame_ms"),
            ("peak_mb", "peak memory over the hold (MB)", "peak_mb"),
            ("peak_values_mb", "  of it by the headset values at start (MB)", None),
            ("peak_unplugged_mb", "  by the plug-in, after the unplug (MB)", None),
            ("peak_plugin_values_mb", "  by the headset values after it (MB)", None),
            ("first_frame_cpu_ms", "CPU time to the first frame (ms)", "first_frame_cpu_ms"),
            ("partial_frames", "frames with a partial screen (max)", None),
            ("launch_to_setup_end_ms", "launch to the device set up (ms)", None),
            ("launch_to_values_ms", "launch to headset values on screen (ms)", None),
            ("launch_to_values_max_ms", "  the slowest run (ms)", None),
            ("setup_to_values_ms", "  after the headset's last set-up reply (ms)", None),
            ("switch_to_values_ms", "  after the UI-model switch (ms)", None),
            ("setup_to_mute_ms", "  the mute indicator too, after that reply (ms)", None),
            ("plugin_to_screen_ms", "plug-in to the device set up (ms)", None),
            ("plugin_to_values_ms", "plug-in to headset values on screen (ms)", None),
            ("plugin_setup_to_values_ms", "  after the headset's last set-up reply (ms)", None),
            ("plugin_switch_to_values_ms", "  after the UI-model switch (ms)", None),
            ("plugin_setup_to_mute_ms", "  the mute indicator too, after that reply (ms)", None),
            ("startup_stall_ms", "longest GUI-thread stall, start-up (ms)", None),
            ("plugin_stall_ms", "longest GUI-thread stall, plug-in (ms)", None),
            ("startup_stall_in_cpu_ms", "  start: of it the GUI thread's CPU work (ms)", None),
            ("startup_stall_in_queue_ms", "  start: of it waiting for a core (ms)", None),
            ("startup_stall_in_blocked_ms", "  start: of it blocked (lock, I/O, sleep) (ms)", None),
            ("plugin_stall_in_cpu_ms", "  plug-in: of it the GUI thread's CPU work (ms)", None),
            ("plugin_stall_in_queue_ms", "  plug-in: of it waiting for a core (ms)", None),
            ("plugin_stall_in_blocked_ms", "  plug-in: of it blocked (lock, I/O, sleep) (ms)", None),
            ("startup_blocked_ms", "longest GUI-thread block between beats, start (ms)", None),
            ("startup_blocked_max_ms", "  the longest of all runs (ms)", None),
            ("plugin_blocked_ms", "longest GUI-thread block between beats, plug-in (ms)", None),
            ("startup_stall_cpu_ms", "  most GUI-thread CPU between two beats, start (ms)", None),
            ("plugin_stall_cpu_ms", "  most GUI-thread CPU between two beats, plug-in (ms)", None),
            ("startup_io_calls", "device I/O calls (all threads), start", None),
            ("startup_gui_io_calls", "device I/O calls on the GUI thread, start", None),
            ("plugin_io_calls", "device I/O calls (all threads), plug-in", None),
            ("plugin_gui_io_calls", "device I/O calls on the GUI thread, plug-in", None))
    for case in cases:
        for key, label, bare_key in rows:
            if not any(key.replace("_max", "") in r for name in names for r in results[(name, case)]):
                continue
            line = "%-7s %-44s" % (case, label)
            for name in names:
                app_runs = results[(name, case)]
                if key in ("partial_frames", "launch_to_values_max_ms", "startup_blocked_max_ms"):
                    value = max((r[key.replace("_max", "")] for r in app_runs if key.replace("_max", "") in r),
                                default=float("nan"))
                else:
                    value = median(app_runs, key)
                ratio = "%6.2fx" % (value / median(bare_runs, bare_key)) if bare_key else ""
                text_ratio = "%6.2fx" % (value / median(text_runs, bare_key)) if bare_key else ""
                line += "%10.1f %7s %7s" % (value, ratio, text_ratio)
            print(line)
        if args.stand_in:
            # The stand-in beside the product binary, where both show the figure.
            product_name = names[-2]
            for key, label, _ in rows:
                if key == "partial_frames":
                    continue
                value = median(results[(product_name, case)], key)
                stand_in = median(results[("stand-in", case)], key)
                if value == value and stand_in == stand_in and value:
                    print("%-7s   stand-in at %+.1f%% of the product binary: %s"
                          % (case, 100.0 * (stand_in / value - 1), label.strip()))
        for name in names:
            hung = sum(1 for r in results[(name, case)] if r.get("did_not_end"))
            if hung:
                print("%-7s   %s: %d run(s) did not end within %d s after the hold (killed)"
                      % (case, name, hung, QUIT_LIMIT_S))
            if failures.get((name, case)):
                print("%-7s   %s: %d run(s) never showed a whole screen (timed out, left out above)"
                      % (case, name, failures[(name, case)]))
        for after in quit_moments:
            if not any((name, case, after) in quits for name in names):
                continue
            line = "%-7s %-44s" % (case, "quit at %d ms: to the process's end (ms)" % after)
            worst = "%-7s %-44s" % (case, "  the slowest run (ms)")
            for name in names:
                times = quits.get((name, case, after), [])
                line += "%10.1f %7s %7s" % (statistics.median(times) if times else float("nan"), "", "")
                worst += "%10.1f %7s %7s" % (max(times) if times else float("nan"), "", "")
            print(line)
            print(worst)
        if case in ("wired", "dongle"):
            for name in names:
                partial = [int(r.get("partial_frames", 0)) for r in results[(name, case)]]
                print("%-7s   %s: partial frames per run %s" % (case, name, partial))


if __name__ == "__main__":
    main()
