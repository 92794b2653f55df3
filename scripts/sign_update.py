#!/usr/bin/python3
"""./dev sign-update: signs an update manifest for the feed.

    /usr/bin/python3 scripts/sign_update.py MANIFEST KEY

KEY is an ECDSA P-256 private key in PEM (`openssl ecparam -name prime256v1 -genkey -noout -out
KEY`). Writes MANIFEST.sig: the base64 of the 64-byte r||s signature over the SHA-256 of the
manifest's exact bytes, and a newline. Prints the public key as hex, the form the build setting
TOVARIN_UPDATE_PUBLIC_KEY takes. A manifest that the host would refuse is not signed: the problem
is printed and the exit code is 1. What the host refuses is decided by the host's own manifest
reader, built natively as `manifest_check` (TOVARIN_MANIFEST_CHECK names it; ./dev sign-update
builds it in build/native).
"""

import base64
import datetime
import json
import os
import re
import subprocess
import sys
from pathlib import Path

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.asymmetric.utils import decode_dss_signature

REPO = Path(__file__).resolve().parent.parent
# A manifest dated further ahead than this is a mistake: hosts record at most their own clock plus
# a day as the newest accepted date, so it would hold back every later release for that long.
MAX_PUBLISHED_AHEAD = datetime.timedelta(hours=1)
PUBLISHED = re.compile(r"([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})Z",
                       re.ASCII)


class CheckerMissing(RuntimeError):
    pass


def _checker():
    path = Path(os.environ.get("TOVARIN_MANIFEST_CHECK", REPO / "build/native/manifest_check"))
    if not path.is_file():
        raise CheckerMissing("%s is missing: ./dev sign-update builds it" % path)
    return path


def _host_problem(data):
    """What the host's own reader refuses in `data`, or None when it accepts it."""
    result = subprocess.run([str(_checker())], input=data, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=60)
    if result.returncode == 0:
        return None
    if result.returncode == 1:
        return result.stdout.decode("utf-8", "replace").strip()
    raise CheckerMissing("%s failed (%d): %s" % (_checker(), result.returncode,
                                                 result.stderr.decode("utf-8", "replace").strip()))


def _published_ahead(data, now):
    """Whether the manifest, which the host accepts, is dated more than an hour ahead of `now`."""
    published = json.loads(data.decode("utf-8")).get("published")
    parts = PUBLISHED.fullmatch(published) if isinstance(published, str) else None
    if not parts:
        return False
    try:
        published = datetime.datetime(*(int(part) for part in parts.groups()),
                                      tzinfo=datetime.timezone.utc)
    except ValueError:
        return False
    return published > now + MAX_PUBLISHED_AHEAD


def manifest_problem(data, now=None):
    """What the host would refuse in the manifest (its own reader decides), or None; and a
    publication date more than an hour ahead of `now` (this clock's UTC time if None)."""
    problem = _host_problem(data)
    if problem:
        return problem
    now = now or datetime.datetime.now(datetime.timezone.utc)
    if _published_ahead(data, now):
        return "published is more than an hour ahead of this clock"
    return None


def load_key(path):
    key = serialization.load_pem_private_key(Path(path).read_bytes(), password=None)
    if not isinstance(key, ec.EllipticCurvePrivateKey) or key.curve.name != "secp256r1":
        raise ValueError("%s is not an ECDSA P-256 private key" % path)
    return key


def public_key_hex(key):
    point = key.public_key().public_bytes(serialization.Encoding.X962,
                                          serialization.PublicFormat.UncompressedPoint)
    return point.hex()


def sign(data, key):
    """The signature text of `data`: base64 of r||s, 32 bytes each, big-endian."""
    r, s = decode_dss_signature(key.sign(data, ec.ECDSA(hashes.SHA256())))
    return base64.b64encode(r.to_bytes(32, "big") + s.to_bytes(32, "big")).decode("ascii")


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    manifest_path, key_path = Path(argv[0]), argv[1]
    try:
        key = load_key(key_path)
        data = manifest_path.read_bytes()
    except (OSError, ValueError, TypeError) as error:
        print("sign-update: %s" % error, file=sys.stderr)
        return 2
    try:
        problem = manifest_problem(data)
    except (CheckerMissing, OSError, subprocess.TimeoutExpired) as error:
        print("sign-update: %s" % error, file=sys.stderr)
        return 2
    if problem:
        print("sign-update: %s: %s" % (manifest_path, problem), file=sys.stderr)
        return 1
    signature_path = manifest_path.with_name(manifest_path.name + ".sig")
    signature_path.write_text(sign(data, key) + "\n", encoding="ascii")
    print("sign-update: wrote %s" % signature_path)
    print("public key: %s" % public_key_hex(key))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
