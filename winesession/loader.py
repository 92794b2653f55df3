"""Wine's loader now and then fails to start a process, under load about one launch in 600: the
parent's CreateProcessW fails with error 1359 (ERROR_INTERNAL_ERROR), or the new process ends
before any code of its own ran, with Wine's message that it could not load kernel32.dll, or with
exit code 1 and its message that it could not map the shared user data (an address-space
collision; the session keeps Wine's error messages of that channel on to see it). Nothing
of the program ran, so starting it once more is safe; a program that started and then failed
never says this, and is never started again.

Every launch started again is recorded in the session's folder, so that the test runner can say
how many there were.
"""

import json
import os

KERNEL32_FAILURE = "could not load kernel32.dll"
SHARED_DATA_FAILURE = "failed to map the shared user data"

# The Wine debug setting of every process of a session: no traces, but the error messages of the
# channel that reports the shared-data failure.
SESSION_WINEDEBUG = "-all,err+virtual"


def loader_failure(output):
    """Wine's line saying that the process could not be set up before any of its code ran, or
    None."""
    for line in output.splitlines():
        if KERNEL32_FAILURE in line or SHARED_DATA_FAILURE in line:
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
