"""A loopback HTTP server for the update tests, and the release side's keys and signatures.

`FeedServer(folder, port=0)` serves the files of `folder` on http://127.0.0.1:PORT/ (PORT chosen
by the system unless given) from a thread of the calling process, with the misbehaviours an updater must survive chosen by the path's first part:

    /files/NAME     the file, with its Content-Length
    /redirect/NAME  302 to /files/NAME
    /cut/NAME       announces the whole file, sends half of it and closes the connection
    /chunked/NAME   the file in chunked encoding, without a Content-Length
    /stall/NAME     announces the whole file, sends its first 4 KiB and then nothing until the
                    client goes (or the server closes)

Every request's path is appended to `requests.log` in the folder, so a test can tell what was
asked for. `generate_key` and `release_sign` make and use a signing key as a release would.
"""

import subprocess
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import ec

REPO = Path(__file__).resolve().parents[3]
STALL_SECONDS = 60
STALL_PREFIX_BYTES = 4096


class _Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):  # noqa: N802 - the name http.server calls
        server = self.server
        with server.log_lock:
            with open(server.folder / "requests.log", "a", encoding="utf-8") as log:
                log.write(self.path + "\n")
        parts = self.path.lstrip("/").split("/", 1)
        if len(parts) != 2 or "/" in parts[1] or parts[1] in ("", ".", ".."):
            return self._status(404)
        mode, name = parts
        path = server.folder / name
        if not path.is_file():
            return self._status(404)
        data = path.read_bytes()
        if mode == "files":
            self._headers(200, len(data))
            self.wfile.write(data)
        elif mode == "redirect":
            self.send_response(302)
            self.send_header("Location", "/files/" + name)
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif mode == "cut":
            self._headers(200, len(data))
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
        elif mode == "chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for start in range(0, len(data), 8192):
                chunk = data[start:start + 8192]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
            self.wfile.write(b"0\r\n\r\n")
        elif mode == "stall":
            self._headers(200, len(data))
            self.wfile.write(data[:STALL_PREFIX_BYTES])
            self.wfile.flush()
            server.stopping.wait(STALL_SECONDS)
            self.close_connection = True
        else:
            self._status(404)

    def _headers(self, status, length):
        self.send_response(status)
        self.send_header("Content-Length", str(length))
        self.end_headers()

    def _status(self, status):
        self._headers(status, 0)


class _Server(ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A client that gives up on a request (a cancelled or stalled download) resets its
        # connection: that is the point of those tests, not a fault of the server.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class FeedServer:
    def __init__(self, folder, port=0):
        self.folder = Path(folder)
        self.folder.mkdir(parents=True, exist_ok=True)
        self._server = _Server(("127.0.0.1", port), _Handler)
        self._server.daemon_threads = True
        self._server.folder = self.folder
        self._server.log_lock = threading.Lock()
        self._server.stopping = threading.Event()
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)

    @property
    def port(self):
        return self._server.server_address[1]

    def url(self, path):
        return "http://127.0.0.1:%d/%s" % (self.port, path.lstrip("/"))

    def start(self):
        self._thread.start()
        return self

    def close(self):
        self._server.stopping.set()
        self._server.shutdown()
        self._server.server_close()
        self._thread.join(timeout=5)


def generate_key(path):
    """A new P-256 private key in PEM at `path`; returns the public key as the hex the build
    setting TOVARIN_UPDATE_PUBLIC_KEY takes."""
    key = ec.generate_private_key(ec.SECP256R1())
    Path(path).write_bytes(key.private_bytes(serialization.Encoding.PEM,
                                             serialization.PrivateFormat.PKCS8,
                                             serialization.NoEncryption()))
    return key.public_key().public_bytes(serialization.Encoding.X962,
                                         serialization.PublicFormat.UncompressedPoint).hex()


def release_sign(manifest, key, timeout=60):
    """Runs `./dev sign-update MANIFEST KEY` as a release would; returns (exit code, output)."""
    result = subprocess.run([str(REPO / "dev"), "sign-update", str(manifest), str(key)],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=timeout, check=False)
    return result.returncode, result.stdout.decode("utf-8", "replace")


RELEASE_MANIFEST = (b'{"version": "9.0.0", "published": "2025-01-05T10:00:00Z",\n'
                    b' "url": "https://updates.example.com/Tovarin-9.0.0-setup.exe",\n'
                    b' "sha256": "' + b"ab" * 32 + b'", "size": 1234,\n'
                    b' "notes": "Signed by ./dev sign-update"}\n')


def prepare_release_sample(folder):
    """release.json and its release.json.sig, signed by `./dev sign-update` with a new key, in
    `folder`; returns the public key's hex. Raises when the tool fails."""
    folder = Path(folder)
    public_hex = generate_key(folder / "release-key.pem")
    (folder / "release.json").write_bytes(RELEASE_MANIFEST)
    code, output = release_sign(folder / "release.json", folder / "release-key.pem")
    if code != 0:
        raise RuntimeError("./dev sign-update failed (%d): %s" % (code, output))
    return public_hex
