"""Wine's loader now and then fails to start a process, under load about one launch in 600: the
parent's CreateProcessW fails with error 1359 (ERROR_INTERNAL_ERROR), or the new process ends
before any code of its own ran, with Wine's message that it could not load kernel32.dll. Nothing
of the program ran, so starting it once more is safe; a program that started and then failed
never says this, and is never started again.

Every launch started again is recorded in the session's folder, so that the test runner can say
how many there were.
"""

import json
import os

KERNEL32_FAILURE = "could not load kernel32.dll"


def loader_failure(output):
    """Wine's line saying that the process could not load kernel32.dll, or None."""
    for line in output.splitlines():
        if KERNEL32_FAILURE in line:
            return line.strip()
    return None


class RetryLog:
    """The launches started again, one JSON object a line, shared by every process attached to
    the session (the test runner and pytest)."""

    def __init__(self, path):
        self.path = path

    def record(self, what, reason, injected=False):
        """`injected`: the failure was made on purpose, by a test of the retry itself."""
        entry = {
            "test": os.environ.get("PYTEST_CURRENT_TEST", ""),
            "what": what,
            "reason": reason,
            "injected": injected,
        }
        with open(self.path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")

    def entries(self):
        if not self.path.exists():
            return []
        lines = self.path.read_text(encoding="utf-8").splitlines()
        return [json.loads(line) for line in lines if line]
