"""The driver's end of the probe app's line protocol (docs/probe-protocol.md).

The probe connects to a socket that the driver listens on, says `hello N A1 ... AN`, then answers
numbered requests (`VERB ID ...` gets `reply ID ...`, `ok ID ...` or `error ID`) and pushes
`event HEX` for every message that the host sends the app on "app/desktop".
"""

import queue
import socket
import threading
import time
from dataclasses import dataclass

from . import codec


class ProbeError(AssertionError):
    pass


def to_hex(data):
    return data.hex() if data else "-"


def from_hex(text):
    return b"" if text == "-" else bytes.fromhex(text)


@dataclass
class WindowState:
    visible: bool
    iconic: bool
    foreground: bool
    rect: tuple  # left, top, right, bottom
    client: tuple  # width, height
    dpi: int
    icons: tuple  # the class's (width, height) of its icon and of its small icon

    @classmethod
    def parse(cls, fields):
        values = dict(field.split("=", 1) for field in fields)
        return cls(
            visible=values["visible"] == "1",
            iconic=values["iconic"] == "1",
            foreground=values["foreground"] == "1",
            rect=tuple(int(v) for v in values["rect"].split(",")),
            client=tuple(int(v) for v in values["client"].split(",")),
            dpi=int(values["dpi"]),
            icons=tuple(tuple(int(v) for v in size.split("x"))
                        for size in values["icons"].split(",")),
        )


class ProbeListener:
    """A loopback socket that one probe connects to."""

    def __init__(self):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(1)
        self.port = self.socket.getsockname()[1]

    def accept(self, timeout, still_waiting):
        """Waits for the probe; still_waiting() is asked between short waits (the host may die)."""
        deadline = time.monotonic() + timeout
        self.socket.settimeout(0.2)
        while time.monotonic() < deadline:
            try:
                connection, _ = self.socket.accept()
                return connection
            except socket.timeout:
                if not still_waiting():
                    return None
        return None

    def close(self):
        self.socket.close()


class ProbeConnection:
    def __init__(self, connection, transcript):
        self.socket = connection
        self.socket.settimeout(None)
        self.transcript = transcript
        self.hello = None
        self._hello_ready = threading.Event()
        self._responses = {}
        self._cond = threading.Condition()
        self._next_id = 1
        self._closed = False
        self.events = queue.Queue()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        buffer = b""
        try:
            while True:
                chunk = self.socket.recv(65536)
                if not chunk:
                    break
                buffer += chunk
                while b"\n" in buffer:
                    line, buffer = buffer.split(b"\n", 1)
                    self._dispatch(line.decode("ascii", errors="replace").rstrip("\r"))
        except OSError:
            pass
        with self._cond:
            self._closed = True
            self._cond.notify_all()
        self._hello_ready.set()

    def _dispatch(self, line):
        self.transcript.append("< " + line)
        fields = line.split(" ")
        verb = fields[0]
        if verb == "hello" and not self._hello_ready.is_set():
            args = [from_hex(f).decode("utf-8", errors="surrogateescape") for f in fields[2:]]
            if fields[1:2] == [str(len(args))]:
                self.hello = args
            self._hello_ready.set()
        elif verb == "event":
            self.events.put(from_hex(fields[1]))
        elif verb in ("reply", "ok", "error") and len(fields) >= 2:
            with self._cond:
                self._responses[fields[1]] = fields
                self._cond.notify_all()

    def wait_hello(self, timeout):
        if not self._hello_ready.wait(timeout) or self.hello is None:
            raise ProbeError("no well-formed hello from the probe within %s s" % timeout)
        return self.hello

    def request(self, verb, *fields, timeout=10):
        """Sends `VERB ID FIELDS...` and returns the answer's fields after the ID."""
        return self.requests_together([(verb,) + fields], timeout=timeout)[0]

    def requests_together(self, requests, timeout=10):
        """Sends several `(VERB, FIELDS...)` requests in one write, so that the probe runs them
        back to back on the host's UI thread; returns each answer's fields after the ID."""
        sent = []
        with self._cond:
            for verb, *fields in requests:
                request_id = str(self._next_id)
                self._next_id += 1
                sent.append((request_id, " ".join([verb, request_id] + [str(f) for f in fields])))
        for _, line in sent:
            self.transcript.append("> " + line)
        self.socket.sendall(b"".join(line.encode("ascii") + b"\n" for _, line in sent))
        deadline = time.monotonic() + timeout
        answers = []
        for request_id, line in sent:
            with self._cond:
                while request_id not in self._responses:
                    remaining = deadline - time.monotonic()
                    if self._closed:
                        raise ProbeError("probe connection closed before answering: " + line)
                    if remaining <= 0:
                        raise ProbeError("no answer within %s s to: %s" % (timeout, line))
                    self._cond.wait(remaining)
                answer = self._responses.pop(request_id)
            if answer[0] == "error":
                raise ProbeError("probe refused: " + line)
            answers.append(answer[2:])
        return answers

    def close(self):
        try:
            self.socket.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.socket.close()
        self._reader.join(timeout=5)

    # Typed requests.

    def call(self, method, arguments=None, timeout=10):
        """A method call on "app/desktop"; the host's reply decoded (None for an empty reply)."""
        encoded = to_hex(codec.encode_method_call(method, arguments))
        answer = self.request("call", encoded, timeout=timeout)
        data = from_hex(answer[0])
        return codec.decode_envelope(data) if data else None

    def calls_together(self, calls, timeout=10):
        """Several `(method, arguments)` calls sent in one write (see requests_together); the
        decoded replies in order."""
        requests = [("call", to_hex(codec.encode_method_call(m, a))) for m, a in calls]
        replies = []
        for answer in self.requests_together(requests, timeout=timeout):
            data = from_hex(answer[0])
            replies.append(codec.decode_envelope(data) if data else None)
        return replies

    def raw(self, channel, data, timeout=10):
        return from_hex(self.request("raw", channel, to_hex(data), timeout=timeout)[0])

    def post(self, message, wparam=0, lparam=0):
        return int(self.request("post", message, wparam, lparam)[0])

    def send(self, message, wparam=0, lparam=0, timeout=10):
        return int(self.request("send", message, wparam, lparam, timeout=timeout)[0])

    def setting(self, text):
        field = "-" if text is None else to_hex(text.encode("utf-8"))
        return int(self.request("setting", field)[0])

    def state(self):
        return WindowState.parse(self.request("state"))

    def minmax(self):
        width, height = self.request("minmax")
        return int(width), int(height)

    def fonts(self):
        return int(self.request("fonts")[0])

    def frames(self):
        return int(self.request("frames")[0])

    def hwnd(self):
        return int(self.request("hwnd")[0], 0)

    def ping(self):
        self.request("ping")

    def release(self):
        """Lets an app started with hold go on starting."""
        self.request("release")
    def menu(self, path):
        """Arms the chooser for the next popup menu the host opens: `path` such as "2", "4.1"
        (entries counted from 1, separators included), or "0" to dismiss it with Esc."""
        self.request("menu", path)

    def modal(self, milliseconds):
        """Starts a nested message loop of `milliseconds` inside the engine's delivery of a call
        into the app, as a plugin's dialog would run one, and returns at once; the lines sent
        after it are answered from inside the loop. `modal_ended` waits for its end."""
        with self._cond:
            request_id = str(self._next_id)
            self._next_id += 1
        line = "modal %s %d" % (request_id, milliseconds)
        self.transcript.append("> " + line)
        self.socket.sendall(line.encode("ascii") + b"\n")
        return request_id

    def end_modal(self):
        """Ends the loop of `modal` after the turn that answers this, as a user closing the
        dialog would."""
        self.request("end-modal")

    def modal_ended(self, request_id, timeout=30):
        """Waits for the `ok` of the `modal` whose id `modal` gave."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while request_id not in self._responses:
                remaining = deadline - time.monotonic()
                if remaining <= 0 or self._closed:
                    raise ProbeError("the modal loop %s never answered" % request_id)
                self._cond.wait(remaining)
            return self._responses.pop(request_id)[0] == "ok"

    def crash(self, kind):
        """Crashes the host's process from inside it: "access-violation", "stack-overflow" and
        "abort" at once, with no answer; "throw" is answered, then the probe throws out of its
        channel handler at the host's next event."""
        if kind == "throw":
            self.request("crash", kind)
            return
        with self._cond:
            request_id = str(self._next_id)
            self._next_id += 1
        line = "crash %s %s" % (request_id, kind)
        self.transcript.append("> " + line)
        self.socket.sendall(line.encode("ascii") + b"\n")

    def next_event(self, timeout=10):
        """The next host-to-app message on "app/desktop", decoded as a method call."""
        try:
            data = self.events.get(timeout=timeout)
        except queue.Empty:
            raise ProbeError("no event within %s s" % timeout) from None
        return codec.decode_method_call(data)

    def pending_events(self):
        """Everything that arrived so far, decoded, without waiting."""
        events = []
        while True:
            try:
                events.append(codec.decode_method_call(self.events.get_nowait()))
            except queue.Empty:
                return events
