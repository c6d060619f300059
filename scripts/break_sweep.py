#!/usr/bin/env python3
"""One-point breaks of the source, one at a time, and the tests that catch them (or not).

A developer's tool (./test.sh does not run it). Each break changes one line of a source file,
builds what the change reaches in the Release tree, runs the test programs that link the
changed file and prints whether a test failed. The file is always put back, also on Ctrl+C or
SIGTERM, and the build tree is brought back in line with the sources at the end.

One break, the line's new text given whole:
  scripts/break_sweep.py --file game/player/nao.cpp --line 120 --replace '    if (a < b) {'
or a piece of the line replaced (its first occurrence):
  scripts/break_sweep.py --file game/player/nao.cpp --line 120 --from '<' --to '<='

A draw: N lines picked at random (reproducible from the seed) among the lines of a folder that
admit a break, each given one random break of these kinds: a number +-1, a comparison turned
(< and <=, > and >=, == and !=), a condition negated (if/while), a call dropped (a statement that
is a call) and two arguments of a call swapped. Test files (*_test.cpp, *_test_support.h) are left
out. A break that does not compile is not counted: another break of the same line is tried, then
another line is drawn in its place.
  scripts/break_sweep.py --dir game --count 200 --seed 7 --lines-from build-cover/play_lines.txt
--lines-from restricts the draw to the `file:line` lines listed (scripts/play_lines.sh lists the
lines that run in play). --shard K/M splits one draw across M trees: each copy, given the same
seed and count, takes its own share of the lines.

For each break the changed object is compiled (ninja), the test programs that link it are found
from ninja's graph, and the one of the file's own folder is linked and run first; the others
follow only when it passes. Programs run directly, their CTest shards side by side (--jobs at a
time, each with --timeout seconds). The first failing program ends the break (--all runs every
program). A break that compiles to the same object code as the line it replaces is reported as
SURVIVED (same code) without running anything.

--recheck build-asan builds and tests a break that survives the Release tree once more in the
sanitizer tree that ./test.sh runs, so that what only a sanitizer sees (a leak, a read past an
end) counts as caught; the failing program is then marked [build-asan].

Prints one line per break: file:line, kind, `before -> after`, then CAUGHT with the failing
program and tests, SURVIVED, or BUILD-FAILED. --out FILE writes the same as tab-separated rows
(with the seconds taken and the enclosing function).
"""

import argparse
import hashlib
import json
import os
import random
import re
import signal
import subprocess
import sys
import threading
import time
from decimal import Decimal, InvalidOperation

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Interrupted(Exception):
    pass


def on_signal(signum, frame):
    raise Interrupted(f"signal {signum}")


def say(text, file=None):
    """Prints a line; an output that went away (a pipe into head) stops nothing: the tree is
    still put back after it."""
    try:
        print(text, file=file or sys.stdout, flush=True)
    except OSError:
        pass


# ---------------------------------------------------------------------------------------------
# Finding the breaks a line admits.

KEYWORDS = {
    "if", "while", "for", "switch", "return", "sizeof", "alignof", "decltype", "catch", "delete",
    "throw", "case", "goto", "static_assert", "using", "typedef", "new", "noexcept", "alignas",
    "defined", "co_return", "co_await", "requires", "operator", "else", "do",
}


def mask_line(text, in_comment):
    """The line with string and character literals and comments blanked (same length), and
    whether a block comment is still open at its end."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        if in_comment:
            end = text.find("*/", i)
            if end < 0:
                out.append(" " * (n - i))
                return "".join(out), True
            out.append(" " * (end + 2 - i))
            i = end + 2
            in_comment = False
            continue
        c = text[i]
        if text.startswith("//", i):
            out.append(" " * (n - i))
            break
        if text.startswith("/*", i):
            in_comment = True
            out.append("  ")
            i += 2
            continue
        if c in "\"'":
            # A digit separator (1'000) is not a character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum():
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out), in_comment


def match_paren(masked, open_at):
    """Index of the parenthesis closing the one at open_at, or -1 when not on this line."""
    depth = 0
    for i in range(open_at, len(masked)):
        if masked[i] in "([{":
            depth += 1
        elif masked[i] in ")]}":
            depth -= 1
            if depth == 0:
                return i if masked[i] == ")" else -1
    return -1


NUMBER = re.compile(r"(?<![\w.])(0[xX][0-9a-fA-F]+|\d+\.\d*|\.\d+|\d+)([uUlLfF]*)(?![\w.'])")
COMPARE = re.compile(r"(?<=\s)(<=|>=|==|!=|<|>)(?=\s)")
TURNED = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "=="}
CONDITION = re.compile(r"\b(if|while)\s*\(")
CALL = re.compile(r"\b([A-Za-z_]\w*)\s*\(")
# An argument that reads as a parameter's declaration (a type and a name): the line declares.
PARAMETER = re.compile(r"^\s*(const\s+)?[A-Za-z_][\w:<>]*(\s+|\s*[*&]+\s*)[A-Za-z_]\w*\s*(=.*)?$")
DROPPABLE = re.compile(r"^(::)?[A-Za-z_]\w*(\s*(::|\.|->)\s*[A-Za-z_]\w*|\[[^\]]*\])*\s*\(")


def bump(literal, suffix, delta):
    if literal.lower().startswith("0x"):
        value = int(literal, 16) + delta
        text = hex(value) if value >= 0 else "-" + hex(-value)
        if literal[1] == "X":
            text = text.replace("x", "X")
        if any(ch.isupper() for ch in literal[2:]):
            text = text[:2] + text[2:].upper() if value >= 0 else text
    else:
        try:
            value = Decimal(literal) + delta
        except InvalidOperation:
            return None
        text = str(value)
        if "." in literal and "." not in text:
            text += ".0"
        if "E" in text or "e" in text:
            return None
    text += suffix
    return f"({text})" if text.startswith("-") else text


def line_breaks(text, masked):
    """Every break the line admits: (kind, new text)."""
    stripped = masked.strip()
    if not stripped or stripped.startswith("#"):
        return []
    found = []
    # A number +-1.
    for m in NUMBER.finditer(masked):
        for delta in (1, -1):
            new = bump(m.group(1), m.group(2), delta)
            if new is not None:
                found.append(("number", text[:m.start()] + new + text[m.end():]))
    # A comparison turned (spaced binary operators only: templates and shifts are left alone).
    for m in COMPARE.finditer(masked):
        op = m.group(1)
        found.append(("compare", text[:m.start()] + TURNED[op] + text[m.end():]))
    # A condition negated.
    for m in CONDITION.finditer(masked):
        open_at = m.end() - 1
        close = match_paren(masked, open_at)
        if close < 0 or masked[open_at + 1:close].strip() == "":
            continue
        found.append(("negate", text[:open_at + 1] + "!(" + text[open_at + 1:close] + ")" + text[close:]))
    # A call dropped: the whole statement is one call.
    first = re.match(r"\s*([A-Za-z_]\w*)", masked)
    if stripped.endswith(";") and first and first.group(1) not in KEYWORDS:
        m = DROPPABLE.match(stripped)
        if m:
            lead = len(masked) - len(masked.lstrip())
            open_at = lead + m.end() - 1
            close = match_paren(masked, open_at)
            if close >= 0 and masked[close + 1:].strip() == ";":
                found.append(("drop-call", text[:lead] + ";" + text[len(masked.rstrip()):]))
    # Two neighbouring arguments of a call swapped (not in a function's own definition).
    is_definition = not masked[:1].isspace() and not stripped.endswith(";")
    if not is_definition:
        for m in CALL.finditer(masked):
            if m.group(1) in KEYWORDS:
                continue
            open_at = m.end() - 1
            close = match_paren(masked, open_at)
            if close < 0:
                continue
            args = []
            depth = 0
            start = open_at + 1
            for i in range(open_at + 1, close):
                ch = masked[i]
                if ch in "([{":
                    depth += 1
                elif ch in ")]}":
                    depth -= 1
                elif ch == "," and depth == 0:
                    args.append((start, i))
                    start = i + 1
            args.append((start, close))
            if len(args) < 2 or any(PARAMETER.match(masked[a0:a1]) for a0, a1 in args):
                continue
            for k in range(len(args) - 1):
                (a0, a1), (b0, b1) = args[k], args[k + 1]
                a, b = text[a0:a1], text[b0:b1]
                if a.strip() == b.strip() or not a.strip() or not b.strip():
                    continue
                lead_a = a[:len(a) - len(a.lstrip())]
                lead_b = b[:len(b) - len(b.lstrip())]
                new = (text[:a0] + lead_a + b.strip() + a[len(a.rstrip()):] + text[a1:b0]
                       + lead_b + a.strip() + b[len(b.rstrip()):] + text[b1:])
                found.append(("swap-args", new))
    seen = set()
    unique = []
    for kind, new in found:
        if new != text and new not in seen:
            seen.add(new)
            unique.append((kind, new))
    return unique


def file_breaks(path):
    """{line number: [(kind, new text), ...]} for every line of the file that admits a break."""
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        lines = f.read().split("\n")
    result = {}
    in_comment = False
    for number, text in enumerate(lines, 1):
        masked, in_comment = mask_line(text, in_comment)
        breaks = line_breaks(text, masked)
        if breaks:
            result[number] = breaks
    return result


def enclosing_function(lines, number):
    """The first line of the definition the line sits in (a line at column 0 that opens a
    parameter list), or ''."""
    for i in range(number - 1, -1, -1):
        text = lines[i]
        if not text or text[0].isspace() or text[0] in "#/{}":
            continue
        if re.match(r"(namespace|struct|class|enum|union|using|typedef|static_assert|template\s*<[^>]*>\s*$)\b", text):
            if text.startswith("namespace"):
                return ""
            continue
        if "(" in text and not text.rstrip().endswith(";"):
            return text.strip().rstrip("{").strip()
    return ""


def is_test_file(path):
    base = os.path.basename(path)
    return base.endswith("_test.cpp") or base.endswith("_test_support.h")


# ---------------------------------------------------------------------------------------------
# The build tree: which objects a source makes, which programs link them, which tests run them.

def descendants(root):
    """The ids of every process below root, read from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry))
    found, queue = [], [root]
    while queue:
        for child in children.get(queue.pop(), []):
            found.append(child)
            queue.append(child)
    return found


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, errors="replace", **kw)


class Tree:
    def __init__(self, build, jobs):
        self.build = os.path.abspath(build)
        self.jobs = jobs
        self.objects = {}          # source (relative to ROOT) -> [object, ...] (relative to build)
        self.header_users = None   # header (relative to ROOT) -> set of objects, read on first use
        self.inputs = {}           # program (relative to build) -> set of its inputs
        self.tests = []            # CTest tests, as dicts
        self.setup = {}            # fixture name -> setup tests
        self._load()

    def ninja(self, *args, capture=True, timeout=None):
        """Runs ninja; with a timeout, a build still running then is ended, its whole process
        group with it (a step that runs game code, such as the demo recorder, can hang on a
        break), and its return code is None."""
        p = subprocess.Popen(["ninja", "-C", self.build, *args], text=True, errors="replace",
                             stdout=subprocess.PIPE if capture else None,
                             stderr=subprocess.PIPE if capture else None, start_new_session=True)
        try:
            out, err = p.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            # ninja gives each command a process group of its own: end every descendant first.
            for pid in descendants(p.pid):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            p.kill()
            out, err = p.communicate()
            return subprocess.CompletedProcess(p.args, None, out or "", err or "")
        return subprocess.CompletedProcess(p.args, p.returncode, out or "", err or "")

    def _load(self):
        compdb = json.loads(self.ninja("-t", "compdb").stdout)
        for entry in compdb:
            src, out = entry.get("file", ""), entry.get("output", "")
            if not out.endswith(".o") or not src.endswith((".cpp", ".c")):
                continue
            src = os.path.relpath(os.path.join(entry["directory"], src), ROOT)
            self.objects.setdefault(src, []).append(out)
        listing = json.loads(run(["ctest", "--test-dir", self.build, "--show-only=json-v1"]).stdout)
        for t in listing["tests"]:
            props = {p["name"]: p["value"] for p in t.get("properties", [])}
            command = t.get("command") or []
            if command and command[0].endswith("run_test_program.sh"):
                command = command[2:]
            test = {
                "name": t["name"], "command": command,
                "env": dict(e.split("=", 1) for e in props.get("ENVIRONMENT", [])),
                "cwd": props.get("WORKING_DIRECTORY", self.build),
                "cost": float(props.get("COST", 0)),
                "fail_regex": props.get("FAIL_REGULAR_EXPRESSION", []),
                "requires": props.get("FIXTURES_REQUIRED", []),
                "setup_of": props.get("FIXTURES_SETUP", []),
            }
            if command:
                test["program"] = os.path.relpath(command[0], self.build)
            self.tests.append(test)
            for fixture in test["setup_of"]:
                self.setup.setdefault(fixture, []).append(test)

    def programs(self):
        return sorted({t["program"] for t in self.tests if "program" in t and not t["program"].startswith("..")})

    def program_inputs(self, program):
        if program not in self.inputs:
            self.inputs[program] = set(self.ninja("-t", "inputs", program).stdout.split())
        return self.inputs[program]

    def objects_of(self, source):
        if source in self.objects:
            return self.objects[source]
        if self.header_users is None:
            self.header_users = {}
            obj = None
            for line in self.ninja("-t", "deps").stdout.splitlines():
                if line and not line[0].isspace():
                    obj = line.split(":")[0]
                elif line.strip() and obj:
                    dep = line.strip()
                    dep = os.path.relpath(os.path.join(self.build, dep), ROOT) if not os.path.isabs(dep) \
                        else os.path.relpath(dep, ROOT)
                    self.header_users.setdefault(dep, set()).add(obj)
        return sorted(self.header_users.get(source, ()))

    def reached_programs(self, objects):
        """The test programs that link one of the objects, the source folder's own first."""
        objs = set(objects)
        found = []
        for program in self.programs():
            if objs & self.program_inputs(program):
                found.append(program)
        return found

    def tests_of(self, programs):
        wanted = set(programs)
        return [t for t in self.tests if t.get("program") in wanted and not t["setup_of"]]


# ---------------------------------------------------------------------------------------------
# Running test programs.

FAILED = re.compile(r"^\[  FAILED  \] ([^\s,]+\.[^\s,]+)")


class Runner:
    def __init__(self, tree, jobs, timeout):
        self.tree = tree
        self.jobs = jobs
        self.timeout = timeout
        self.lock = threading.Lock()
        self.children = set()

    def kill_all(self):
        with self.lock:
            for p in list(self.children):
                try:
                    os.killpg(p.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass

    def _run_one(self, test, stop):
        """(failed?, description) for one CTest test; its fixtures' setup tests run first."""
        for fixture in test["requires"]:
            for setup in self.tree.setup.get(fixture, []):
                ok, what = self._exec(setup, stop)
                if not ok:
                    return True, f"{setup['name']} (setup): {what}"
        ok, what = self._exec(test, stop)
        return (not ok), what

    def _exec(self, test, stop):
        env = dict(os.environ)
        env.update(test["env"])
        start = time.time()
        p = subprocess.Popen(test["command"], cwd=test["cwd"], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, start_new_session=True)
        with self.lock:
            self.children.add(p)
        out = []
        reader = threading.Thread(target=lambda: out.append(p.stdout.read()), daemon=True)
        reader.start()
        timed_out = False
        while p.poll() is None:
            if stop.is_set():
                break
            if time.time() - start > self.timeout:
                timed_out = True
                break
            time.sleep(0.05)
        if p.poll() is None:
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            p.wait()
        else:
            # A child the program left behind must not outlive the break.
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        reader.join(5)
        with self.lock:
            self.children.discard(p)
        text = (out[0] if out else b"").decode("utf-8", "replace")
        if stop.is_set() and not timed_out and p.returncode not in (0, 1):
            return True, "stopped"
        failed = []
        running = None
        for line in text.splitlines():
            m = FAILED.match(line)
            if m and m.group(1) not in failed:
                failed.append(m.group(1))
            if line.startswith("[ RUN      ] "):
                running = line[13:].strip()
            elif line.startswith(("[       OK ] ", "[  FAILED  ] ", "[  SKIPPED ] ")):
                running = None
        if timed_out:
            return False, f"ran out of {self.timeout} s" + (f" in {running}" if running else "")
        if any(re.search(rx, text) for rx in test["fail_regex"]):
            return False, "printed an error report"
        if p.returncode != 0:
            if failed:
                return False, ", ".join(failed)
            if "ERROR: LeakSanitizer" in text:
                return False, "leak reported"
            how = f"signal {-p.returncode}" if p.returncode < 0 else f"status {p.returncode}"
            return False, f"ended with {how}" + (f" in {running}" if running else "")
        return True, ""

    def run(self, tests, stop_first=True):
        """Runs the tests, costliest first, --jobs at a time. [(test name, description)] of the
        failures; with stop_first the others are ended at the first failure."""
        queue = sorted(tests, key=lambda t: -t["cost"])
        failures = []
        stop = threading.Event()
        qlock = threading.Lock()

        def worker():
            while not stop.is_set():
                with qlock:
                    if not queue:
                        return
                    test = queue.pop(0)
                bad, what = self._run_one(test, stop)
                if bad and what != "stopped":
                    with qlock:
                        failures.append((test["name"], what))
                    if stop_first:
                        stop.set()

        threads = [threading.Thread(target=worker, daemon=True) for _ in range(min(self.jobs, len(queue)))]
        for t in threads:
            t.start()
        try:
            for t in threads:
                while t.is_alive():
                    t.join(0.2)
        except BaseException:
            stop.set()
            self.kill_all()
            raise
        return failures


# ---------------------------------------------------------------------------------------------
# One break.

def first_error(log):
    """What failed in a build log: ninja's FAILED step and the first line after it that reads as
    an error."""
    lines = log.splitlines()
    for i, line in enumerate(lines):
        if line.startswith("FAILED: "):
            step = line[8:].strip()
            for after in lines[i + 1:]:
                if re.search(r"error|Error|ERROR|abort|Segmentation|Killed|terminate", after):
                    return f"{step}: {after.strip()}"[:240]
            return step[:240]
    return ""


def digest(path):
    try:
        with open(path, "rb") as f:
            return hashlib.sha1(f.read()).hexdigest()
    except OSError:
        return None


class Sweep:
    def __init__(self, args):
        self.args = args
        self.tree = Tree(args.build, args.jobs)
        self.runner = Runner(self.tree, args.jobs, args.timeout)
        self.out = open(args.out, "a" if args.append else "w") if args.out else None
        if self.out and not args.append:
            self.out.write("file\tline\tkind\tbefore\tafter\tresult\tfailing\tseconds\tfunction\n")
            self.out.flush()
        self.counts = {"CAUGHT": 0, "SURVIVED": 0, "BUILD-FAILED": 0}
        self.seconds = 0.0
        self.touched = {self.tree.build: set()}
        self.recheck = None
        if args.recheck:
            self.recheck = Tree(args.recheck, args.jobs)
            self.recheck_runner = Runner(self.recheck, args.jobs, args.timeout * 3)
            self.touched[self.recheck.build] = set()

    def kill_all(self):
        self.runner.kill_all()
        if self.recheck:
            self.recheck_runner.kill_all()

    def build(self, *targets, timeout=None, tree=None):
        tree = tree or self.tree
        self.touched[tree.build].update(targets)
        r = tree.ninja(f"-j{self.args.jobs}", *targets, timeout=timeout)
        if r.returncode is None:
            return False, f"ran out of {timeout:.0f} s"
        return r.returncode == 0, r.stdout[-20000:]

    def own_programs(self, source, programs):
        folder = os.path.dirname(source)
        return [p for p in programs if os.path.dirname(p) == folder]

    def test_in(self, tree, runner, source, objects):
        """[(program or step, what failed)] when the broken source is built and tested in tree."""
        programs = tree.reached_programs(objects)
        own = self.own_programs(source, programs)
        rest = [p for p in programs if p not in own]
        failures = []
        for group in (own, rest):
            if not group or (failures and not self.args.all):
                continue
            ok, log = self.build(*group, timeout=self.args.build_timeout, tree=tree)
            if not ok:
                # The object compiled: what failed is a later step of the build (the sample data
                # set's builder or the demo recorder runs game code), and ./test.sh would stop
                # there too.
                failures.append(("the build", log if log.startswith("ran out of") else first_error(log)))
                break
            failures += runner.run(tree.tests_of(group), stop_first=not self.args.all)
        return failures

    def try_break(self, source, number, kind, new_text):
        """Applies one break, tests it, restores the file. The result word, or BUILD-FAILED."""
        path = os.path.join(ROOT, source)
        with open(path, "rb") as f:
            original = f.read()
        lines = original.decode("utf-8", "surrogateescape").split("\n")
        before = lines[number - 1]
        objects = self.tree.objects_of(source)
        if not objects:
            print(f"{source}: no object of the build tree is compiled from it", file=sys.stderr)
            return None
        started = time.time()
        ok, log = self.build(*objects)
        if not ok:
            print(f"{source}: does not build before any break:\n{log}", file=sys.stderr)
            return None
        same_before = {o: digest(os.path.join(self.tree.build, o)) for o in objects}
        broken = list(lines)
        broken[number - 1] = new_text
        result, failing = None, ""
        try:
            with open(path, "wb") as f:
                f.write("\n".join(broken).encode("utf-8", "surrogateescape"))
            ok, log = self.build(*objects)
            if not ok:
                result = "BUILD-FAILED"
                failing = first_error(log)
            elif all(digest(os.path.join(self.tree.build, o)) == same_before[o] for o in objects):
                result, failing = "SURVIVED", "(same code)"
            else:
                failures = self.test_in(self.tree, self.runner, source, objects)
                if not failures and self.recheck:
                    # What the Release tree lets through, the sanitizer tree of ./test.sh may
                    # still catch (a leak, a read past an end).
                    recheck_objects = self.recheck.objects_of(source)
                    ok, log = self.build(*recheck_objects, tree=self.recheck)
                    if ok:
                        failures = [(f"{name} [{os.path.basename(self.recheck.build)}]", what) for name, what in
                                    self.test_in(self.recheck, self.recheck_runner, source, recheck_objects)]
                if failures:
                    result = "CAUGHT"
                    failing = "; ".join(f"{name}: {what}" for name, what in failures)
                else:
                    result = "SURVIVED"
        finally:
            with open(path, "wb") as f:
                f.write(original)
        took = time.time() - started
        self.report(source, number, kind, before, new_text, result, failing, took,
                    enclosing_function(lines, number))
        return result

    def report(self, source, number, kind, before, after, result, failing, took, function):
        if result != "BUILD-FAILED":
            self.seconds += took
        self.counts[result] += 1
        shown = f"{source}:{number}  {kind}  {before.strip()}  ->  {after.strip()}  {result}"
        if failing:
            shown += f"  {failing}"
        say(shown + f"  ({took:.0f} s)")
        if self.out:
            cells = [source, str(number), kind, before.strip(), after.strip(), result, failing,
                     f"{took:.1f}", function]
            self.out.write("\t".join(c.replace("\t", " ") for c in cells) + "\n")
            self.out.flush()

    def finish(self):
        counted = self.counts["CAUGHT"] + self.counts["SURVIVED"]
        average = self.seconds / counted if counted else 0
        say(f"breaks: {counted} ({self.counts['CAUGHT']} caught, {self.counts['SURVIVED']} survived),"
            f" {self.counts['BUILD-FAILED']} did not build; {average:.0f} s a break")
        for build, targets in self.touched.items():
            if not targets:
                continue
            # What was built with a break in it is built again from the sources as they are now
            # (only that: a tree where some programs were never built stays so).
            say(f"bringing {os.path.relpath(build, ROOT)} back in line with the sources")
            tree = self.recheck if self.recheck and build == self.recheck.build else self.tree
            ok, log = self.build(*sorted(targets), tree=tree)
            if not ok:
                say(log, file=sys.stderr)


def line_choices(seed, source, number, breaks):
    """The line's breaks in the order a draw tries them: a kind drawn first (so that lines with
    many numbers do not drown the other kinds), then one break of it; the next try takes the
    next kind."""
    rng = random.Random(f"{seed}/{source}:{number}")
    kinds = {}
    for kind, new in breaks:
        kinds.setdefault(kind, []).append((kind, new))
    order = sorted(kinds)
    rng.shuffle(order)
    for kind in order:
        rng.shuffle(kinds[kind])
    tries = []
    while any(kinds.values()):
        for kind in order:
            if kinds[kind]:
                tries.append(kinds[kind].pop(0))
    return tries


def draw_order(args):
    """The lines of the draw, in the order the draw takes them: [(source, line, breaks)]."""
    base = os.path.join(ROOT, args.dir)
    wanted = None
    if args.lines_from:
        wanted = set()
        for entry in open(args.lines_from).read().split():
            name, _, number = entry.rpartition(":")
            wanted.add((os.path.normpath(name), int(number)))
    pool = []
    for folder, dirs, files in os.walk(base):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith((".cpp", ".h", ".c")) or is_test_file(name):
                continue
            source = os.path.relpath(os.path.join(folder, name), ROOT)
            for number, breaks in sorted(file_breaks(os.path.join(ROOT, source)).items()):
                if wanted is None or (source, number) in wanted:
                    pool.append((source, number, breaks))
    random.Random(args.seed).shuffle(pool)
    return pool


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default=os.path.join(ROOT, "build-release"), help="the Release build tree")
    p.add_argument("--file", help="one break: the source file (relative to the project's root)")
    p.add_argument("--line", type=int, help="one break: the line number")
    p.add_argument("--replace", help="one break: the line's new text")
    p.add_argument("--from", dest="old", help="one break: the text of the line to replace (first occurrence)")
    p.add_argument("--to", dest="new", help="one break: what replaces it")
    p.add_argument("--dir", help="a draw: the folder whose lines are drawn (e.g. game)")
    p.add_argument("--count", type=int, default=30, help="a draw: how many breaks")
    p.add_argument("--seed", type=int, default=1, help="a draw: the seed")
    p.add_argument("--lines-from", help="a draw: only these lines (a list of file:line)")
    p.add_argument("--shard", default="1/1", help="K/M: this copy's share of the draw")
    p.add_argument("--list", action="store_true", help="a draw: print the breaks it would make and stop")
    p.add_argument("--all", action="store_true", help="run every program, not only up to the first failure")
    p.add_argument("--jobs", type=int, default=4, help="ninja jobs and test programs at a time")
    p.add_argument("--timeout", type=float, default=240, help="seconds a test program may take")
    p.add_argument("--build-timeout", type=float, default=400,
                   help="seconds the build of the programs a break reaches may take (it runs the demo "
                        "recorder, which a break can hang); past it the break counts as caught")
    p.add_argument("--recheck", metavar="BUILD",
                   help="a second tree (e.g. build-asan, the sanitizer build of ./test.sh) in which a break "
                        "that survives the Release tree is built and tested again")
    p.add_argument("--out", help="write the results there too, tab-separated")
    p.add_argument("--append", action="store_true", help="add to --out instead of starting it")
    args = p.parse_args()
    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)

    if args.dir:
        k, _, m = args.shard.partition("/")
        k, m = int(k), int(m)
        order = [entry for i, entry in enumerate(draw_order(args)) if i % m == k - 1]
        share = args.count // m + (1 if k - 1 < args.count % m else 0)
        print(f"draw over {args.dir}: seed {args.seed}, shard {k}/{m}, {share} breaks out of"
              f" {len(order)} lines", flush=True)
        if args.list:
            for source, number, breaks in order[:share]:
                kind, new = line_choices(args.seed, source, number, breaks)[0]
                print(f"{source}:{number}  {kind}  {new.strip()}")
            return 0
        sweep = Sweep(args)
        try:
            done = 0
            for source, number, breaks in order:
                if done >= share:
                    break
                for kind, new in line_choices(args.seed, source, number, breaks):
                    result = sweep.try_break(source, number, kind, new)
                    if result in ("CAUGHT", "SURVIVED"):
                        done += 1
                    if result != "BUILD-FAILED":
                        break
        finally:
            signal.signal(signal.SIGINT, signal.SIG_IGN)
            signal.signal(signal.SIGTERM, signal.SIG_IGN)
            sweep.kill_all()
            sweep.finish()
        return 0

    if not args.file or not args.line:
        p.error("give --file and --line (one break) or --dir (a draw)")
    source = os.path.relpath(os.path.abspath(args.file), ROOT) if os.path.exists(args.file) else args.file
    with open(os.path.join(ROOT, source), encoding="utf-8", errors="surrogateescape") as f:
        before = f.read().split("\n")[args.line - 1]
    if args.replace is not None:
        new = args.replace
    elif args.old is not None and args.new is not None:
        if args.old not in before:
            p.error(f"line {args.line} does not hold {args.old!r}: {before.strip()}")
        new = before.replace(args.old, args.new, 1)
    else:
        p.error("give --replace TEXT, or --from OLD --to NEW")
    sweep = Sweep(args)
    try:
        result = sweep.try_break(source, args.line, "given", new)
    finally:
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        sweep.kill_all()
        sweep.finish()
    return 0 if result in ("CAUGHT", "SURVIVED") else 1


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Interrupted as stop:
        print(f"break_sweep.py: stopped by {stop}; the source is as it was", file=sys.stderr)
        sys.exit(130)
