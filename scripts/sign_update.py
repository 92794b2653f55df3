#!/usr/bin/python3
"""./dev sign-update: signs an update manifest for the feed.

    /usr/bin/python3 scripts/sign_update.py MANIFEST KEY

KEY is an ECDSA P-256 private key in PEM (`openssl ecparam -name prime256v1 -genkey -noout -out
KEY`). Writes MANIFEST.sig: the base64 of the 64-byte r||s signature over the SHA-256 of the
manifest's exact bytes, and a newline. Prints the public key as hex, the form the build setting
TOVARIN_UPDATE_PUBLIC_KEY takes. A manifest that the host would refuse is not signed: the problem
is printed and the exit code is 1.
"""

import base64
import datetime
import json
import re
import sys
from pathlib import Path

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.asymmetric.utils import decode_dss_signature

MAX_MANIFEST_BYTES = 64 * 1024
# The host's limits: nesting of its JSON reader, a version part, a file size.
MAX_JSON_DEPTH = 16
VERSION_PART_LIMIT = 2 ** 31
MAX_INSTALLER_SIZE = 2 ** 63 - 1
# A manifest dated further ahead than this is a mistake: hosts record at most their own clock plus
# a day as the newest accepted date, so it would hold back every later release for that long.
MAX_PUBLISHED_AHEAD = datetime.timedelta(hours=1)
PUBLISHED = re.compile(r"([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})Z",
                       re.ASCII)
HOST_NAME = re.compile(r"[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)*", re.ASCII)
PORT = re.compile(r"[0-9]{1,5}", re.ASCII)
PATH = re.compile(r"[-A-Za-z0-9._~!$&'()*+,=:@/%?]*", re.ASCII)
SHA256 = re.compile(r"[0-9A-Fa-f]{64}", re.ASCII)
DIGITS = re.compile(r"[0-9]+", re.ASCII)


class _Number(str):
    """A JSON number as written: the host reads sizes from the text, never through a float."""


class _Refused(ValueError):
    pass


def _unique_keys(pairs):
    keys = [key for key, _ in pairs]
    duplicates = {key for key in keys if keys.count(key) > 1}
    if duplicates:
        raise _Refused("a key appears twice: %s" % ", ".join(sorted(duplicates)))
    return dict(pairs)


def _no_constant(name):
    raise _Refused("%s is not a JSON value" % name)


def _check_values(value, depth=1):
    """The host's reader takes at most MAX_JSON_DEPTH nested containers and no lone surrogate
    (Python keeps an escaped one in the string; a pair it joins into one character)."""
    texts = []
    if isinstance(value, dict):
        if depth > MAX_JSON_DEPTH:
            raise _Refused("nested too deep")
        for key, item in value.items():
            texts.append(key)
            _check_values(item, depth + 1)
    elif isinstance(value, list):
        if depth > MAX_JSON_DEPTH:
            raise _Refused("nested too deep")
        for item in value:
            _check_values(item, depth + 1)
    elif isinstance(value, str) and not isinstance(value, _Number):
        texts.append(value)
    for text in texts:
        if any(0xD800 <= ord(c) <= 0xDFFF for c in text):
            raise _Refused("a lone surrogate escape")


def _version_ok(text):
    parts = text.split(".")
    if len(parts) > 4:
        return False
    for part in parts:
        if not DIGITS.fullmatch(part) or len(part) > 10 or (len(part) > 1 and part[0] == "0"):
            return False
        if int(part) >= VERSION_PART_LIMIT:
            return False
    return True


def _published_time(text):
    """The time of a publication text, or None when it is not one (a real date, to the second)."""
    match = PUBLISHED.fullmatch(text)
    if not match:
        return None
    try:
        return datetime.datetime(*(int(part) for part in match.groups()),
                                 tzinfo=datetime.timezone.utc)
    except ValueError:
        return None


def _url_problem(url):
    """The host's url rules, in its order; None when the url is one it fetches."""
    lower = url[:8].lower()
    if lower.startswith("https://"):
        secure, rest = True, url[8:]
    elif lower.startswith("http://"):
        secure, rest = False, url[7:]
    else:
        return "not an https url with a host name"
    authority, slash, path = rest.partition("/")
    host, colon, port = authority.partition(":")
    if not secure:
        if host.lower() not in ("127.0.0.1", "localhost") or not colon:
            return "plain http is allowed only to 127.0.0.1 or localhost with a port"
    elif not HOST_NAME.fullmatch(host):
        return "not an https url with a host name"
    if colon and not (PORT.fullmatch(port) and 1 <= int(port) <= 65535):
        return "the port is not 1 to 65535"
    if not PATH.fullmatch(slash + path):
        return "the path holds a character that must be percent-encoded"
    return None


def manifest_problem(data, now=None):
    """What the host would refuse in the manifest, or None: the host's own rules, one for one, and
    a publication date no more than an hour ahead of `now` (this clock's UTC time if None)."""
    if len(data) > MAX_MANIFEST_BYTES:
        return "larger than 64 KiB"
    try:
        manifest = json.loads(data.decode("utf-8"), object_pairs_hook=_unique_keys,
                              parse_int=_Number, parse_float=_Number,
                              parse_constant=_no_constant)
        _check_values(manifest)
    except (UnicodeDecodeError, ValueError) as error:
        return "not JSON: %s" % error
    if not isinstance(manifest, dict):
        return "not a JSON object"
    for key in ("version", "published", "url", "sha256"):
        if key not in manifest:
            return "missing %s" % key
        if not isinstance(manifest[key], str) or isinstance(manifest[key], _Number):
            return "%s is not a string" % key
        if key == "version" and not _version_ok(manifest["version"]):
            return "version is not numbers joined by dots (1.2.0)"
        if key == "published":
            published = _published_time(manifest["published"])
            if published is None:
                return "published is not a UTC time such as 2025-01-05T10:00:00Z"
            now = now or datetime.datetime.now(datetime.timezone.utc)
            if published > now + MAX_PUBLISHED_AHEAD:
                return "published is more than an hour ahead of this clock"
        if key == "url":
            problem = _url_problem(manifest["url"])
            if problem:
                return "url: %s" % problem
    if not SHA256.fullmatch(manifest["sha256"]):
        return "sha256 is not 64 hex digits"
    if "size" not in manifest:
        return "missing size"
    size = manifest["size"]
    if (not isinstance(size, _Number) or len(size) > 19 or not DIGITS.fullmatch(size)
            or not 0 < int(size) <= MAX_INSTALLER_SIZE):
        return "size is not a positive integer"
    if "notes" in manifest and (not isinstance(manifest["notes"], str)
                                or isinstance(manifest["notes"], _Number)):
        return "notes is not a string"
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
    problem = manifest_problem(data)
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
