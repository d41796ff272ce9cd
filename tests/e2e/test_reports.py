"""Reports of the script functions reach the host's CallBack in the stock lua5.1, whatever
the host's CallBack does, and no call raises a Lua error."""

import qelhost

FUNCTIONS = ["ToPDF", "pdfengine.CreatePdfDoc", "pdfengine.AddImage", "pdfengine.ClosePdfDoc"]


class Reports(qelhost.HostTestCase):
    def test_bad_calls_report_failure_under_their_name(self):
        for call in FUNCTIONS:
            for args in ["", "nil, nil, nil, nil", "{}, {}, {}, {}, {}, {}, {}, {}, {}, {}"]:
                with self.subTest(call=call, args=args):
                    r = self.run_clean("local results = {%s(%s)} io.write(#results, ' ', "
                                       "tostring(results[1]))" % (call, args))
                    name = call.split(".")[-1]
                    self.assertEqual(len(r.reports), 1, r.reports)
                    self.assertRegex(r.reports[0], "^%s:FAIL( - .+)?$" % name)
                    if name == "ToPDF":
                        self.assertEqual(r.stdout.splitlines()[-1], "1 false")

    def test_host_callback_that_fails_or_is_missing(self):
        for setup in ["CallBack = nil",
                      "function CallBack(t) qelReport(t) error('host broke') end",
                      "function CallBack(t) qelReport(t) error({}) end",
                      "CallBack = 'not a function'",
                      "function CallBack(t) qelReport(t) return coroutine.yield() end"]:
            with self.subTest(setup=setup):
                r = self.run_clean(setup + "\n" + "\n".join(
                    "%s() " % call for call in FUNCTIONS) + "\nio.write('went on\\n')")
                self.assertEqual(r.stdout.splitlines()[-1], "went on")
                self.assertEqual(r.stderr, "")
                if "qelReport" in setup:
                    self.assertEqual(len(r.reports), len(FUNCTIONS))

    def test_callback_receives_one_string(self):
        r = self.run_clean(
            "function CallBack(...) qelReport(select('#', ...) .. ' ' .. type((...))) end "
            "ToPDF()")
        self.assertEqual(r.reports, ["1 string"])

    def test_called_from_a_coroutine(self):
        r = self.run_clean("local co = coroutine.wrap(function() ToPDF() return 'done' end) "
                           "io.write(co(), '\\n')")
        self.assertEqual(r.stdout.splitlines()[-1], "done")
        self.assertEqual(len(r.reports), 1)


class Harness(qelhost.HostTestCase):
    def test_script_knows_its_own_process_id(self):
        r = self.run_clean('local f = assert(io.open("/proc/self/stat")) '
                           'local pid = tonumber(f:read("*a"):match("^(%d+)")) f:close() '
                           'assert(pid == QEL_PID, pid .. " ~= " .. tostring(QEL_PID)) '
                           'io.write(QEL_PID, "\\n")')
        self.assertEqual(int(r.stdout.splitlines()[-1]), r.pid)

    def test_cancel_tool_creates_sets_and_removes_the_event(self):
        import os
        import stat
        import subprocess
        r = self.run_clean('qelCancel() qelCancel() '
                           'local p = io.popen(os.getenv("QEL_CANCEL_TOOL") .. " value " .. QEL_PID) '
                           'io.write(p:read("*a")) p:close() '
                           'local f = assert(io.open("/dev/shm/sem.ZUVIDIDI_CANCELED_EVENT_" .. '
                           'QEL_PID)) f:close()')
        self.assertEqual(r.stdout.splitlines()[-1], "2")
        # run_lua removes the event of the process when it ends.
        self.assertFalse(os.path.exists("/dev/shm/sem.ZUVIDIDI_CANCELED_EVENT_%d" % r.pid))
        tool = qelhost.CANCEL_TOOL
        pid = str(r.pid)
        subprocess.run([tool, "post", pid], check=True)
        try:
            mode = os.stat("/dev/shm/sem.ZUVIDIDI_CANCELED_EVENT_" + pid).st_mode
            self.assertEqual(stat.S_IMODE(mode) & 0o077, 0, oct(mode))
        finally:
            subprocess.run([tool, "remove", pid], check=True)
        self.assertEqual(subprocess.run([tool, "value", pid], capture_output=True, text=True,
                                        check=True).stdout, "-1\n")


if __name__ == "__main__":
    qelhost.main()
