"""Drives the built qel_PDF.so the way the host does, from Debian's stock lua5.1.

run_lua() runs a Lua 5.1 script in lua5.1 after a prelude that defines the global CallBack
(collecting every report text), loads the module with
package.loadlib(<build>/qel_PDF.so, "register_in_engine") and calls it. The script also sees
QEL_PID (the interpreter's own process id, the one the cancel event is named after),
qelCancel() (sets the cancel event of this process through the test helper) and
qelReport(text) (records a report, for scripts that define a CallBack of their own).

Under the sanitizer build the module needs the sanitizer runtimes loaded first, so they are
preloaded into the uninstrumented interpreter, with leak detection off for it.
"""

import dataclasses
import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE_DIR = os.environ.get("QEL_SOURCE_DIR", os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))))
BUILD_DIR = os.environ.get("QEL_BUILD_DIR", os.path.join(SOURCE_DIR, "build", "release"))
SANITIZE = os.environ.get("QEL_SANITIZE", "0") == "1"
MODULE = os.path.join(BUILD_DIR, "qel_PDF.so")
CANCEL_TOOL = os.path.join(BUILD_DIR, "tests", "qel_cancel_event")
LUA = shutil.which("lua5.1") or "/usr/bin/lua5.1"

PRELUDE = r"""
local qelReportFile = assert(io.open(os.getenv("QEL_REPORT_FILE"), "wb"))
function qelReport(text)
  if type(text) ~= "string" then text = "<" .. type(text) .. ">" end
  qelReportFile:write(#text, "\n", text, "\n")
  qelReportFile:flush()
end
CallBack = qelReport
QEL_PID = tonumber(os.getenv("QEL_PID"))
function qelCancel()
  assert(os.execute(os.getenv("QEL_CANCEL_TOOL") .. " post " .. QEL_PID) == 0)
end
QEL_REGISTER = assert(package.loadlib(os.getenv("QEL_MODULE"), "register_in_engine"))
if os.getenv("QEL_REGISTER") == "1" then QEL_REGISTER() end
"""


@dataclasses.dataclass
class LuaRun:
    stdout: str
    stderr: str
    reports: list
    returncode: int
    pid: int


def _sanitizer_runtimes():
    libs = []
    for name in ("libasan.so", "libubsan.so"):
        path = subprocess.run([os.environ.get("QEL_CXX", "g++"), "-print-file-name=" + name],
                              capture_output=True, text=True, check=True).stdout.strip()
        if os.path.isabs(path) and os.path.exists(path):
            libs.append(os.path.realpath(path))
    return libs


def host_environment(extra=None):
    env = dict(os.environ)
    env["QEL_MODULE"] = MODULE
    env["QEL_CANCEL_TOOL"] = CANCEL_TOOL
    if SANITIZE:
        preload = _sanitizer_runtimes()
        if env.get("LD_PRELOAD"):
            preload.append(env["LD_PRELOAD"])
        env["LD_PRELOAD"] = ":".join(preload)
        # lua5.1 is not instrumented: its own allocations would read as leaks.
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    if extra:
        env.update(extra)
    return env


def _parse_reports(data):
    reports = []
    pos = 0
    while pos < len(data):
        newline = data.index(b"\n", pos)
        length = int(data[pos:newline])
        start = newline + 1
        reports.append(data[start:start + length].decode("utf-8", "surrogateescape"))
        pos = start + length + 1
    return reports


def run_lua(script, *, register=True, args=(), env=None, cwd=None, timeout=120, preexec_fn=None):
    """Runs script after the prelude; returns a LuaRun. preexec_fn runs in the child before
    the interpreter starts (to set resource limits, for example)."""
    with tempfile.TemporaryDirectory(prefix="qelhost") as tmp:
        script_path = os.path.join(tmp, "script.lua")
        report_path = os.path.join(tmp, "reports")
        with open(script_path, "w", encoding="utf-8") as f:
            f.write(PRELUDE)
            f.write("\n")
            f.write(script)
        run_env = host_environment(env)
        run_env["QEL_REPORT_FILE"] = report_path
        run_env["QEL_REGISTER"] = "1" if register else "0"
        # exec keeps the shell's process id, so the script learns its own (QEL_PID).
        proc = subprocess.Popen(
            ["/bin/sh", "-c", 'QEL_PID=$$; export QEL_PID; exec "$0" "$@"', LUA, script_path,
             *args],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=run_env, cwd=cwd or tmp,
            preexec_fn=preexec_fn)
        try:
            out, err = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            out, err = proc.communicate()
            raise
        finally:
            subprocess.run([CANCEL_TOOL, "remove", str(proc.pid)], check=False)
        reports = []
        if os.path.exists(report_path):
            with open(report_path, "rb") as f:
                reports = _parse_reports(f.read())
        return LuaRun(out.decode("utf-8", "surrogateescape"),
                      err.decode("utf-8", "surrogateescape"), reports, proc.returncode, proc.pid)


class HostTestCase(unittest.TestCase):
    """Base of the end-to-end tests: a run must end cleanly unless a test says otherwise."""

    def run_clean(self, script, **kwargs):
        """Runs the script and fails on a Lua error, a crash or any sanitizer finding."""
        r = run_lua(script, **kwargs)
        self.assertEqual(r.returncode, 0, "lua5.1 failed:\n" + r.stderr)
        self.assertNotIn("Sanitizer", r.stderr)
        self.assertNotIn("runtime error", r.stderr)
        return r


def main():
    unittest.main(verbosity=2)
