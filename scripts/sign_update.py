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
import json
import re
import sys
from pathlib import Path

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.asymmetric.utils import decode_dss_signature

MAX_MANIFEST_BYTES = 64 * 1024
VERSION = re.compile(r"^(0|[1-9][0-9]{0,9})(\.(0|[1-9][0-9]{0,9})){0,3}$")
PUBLISHED = re.compile(r"^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$")
URL = re.compile(r"^(https://[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)*(:[0-9]{1,5})?"
                 r"|http://(127\.0\.0\.1|localhost):[0-9]{1,5})(/[-A-Za-z0-9._~!$&'()*+,=:@/%?]*)?$",
                 re.IGNORECASE)
SHA256 = re.compile(r"^[0-9A-Fa-f]{64}$")


def _unique_keys(pairs):
    keys = [key for key, _ in pairs]
    duplicates = {key for key in keys if keys.count(key) > 1}
    if duplicates:
        raise ValueError("a key appears twice: %s" % ", ".join(sorted(duplicates)))
    return dict(pairs)


def manifest_problem(data):
    """What the host would refuse in the manifest, or None. Its own reader has the last word; this
    catches the usual mistakes before a release goes out."""
    if len(data) > MAX_MANIFEST_BYTES:
        return "larger than 64 KiB"
    try:
        manifest = json.loads(data.decode("utf-8"), object_pairs_hook=_unique_keys)
    except (UnicodeDecodeError, ValueError) as error:
        return "not JSON: %s" % error
    if not isinstance(manifest, dict):
        return "not a JSON object"
    for key in ("version", "published", "url", "sha256"):
        if not isinstance(manifest.get(key), str):
            return "missing %s" % key if key not in manifest else "%s is not a string" % key
    if not VERSION.match(manifest["version"]):
        return "version is not numbers joined by dots (1.2.0)"
    if not PUBLISHED.match(manifest["published"]):
        return "published is not a UTC time such as 2027-01-05T10:00:00Z"
    if not URL.match(manifest["url"]):
        return "url is not https (or http to 127.0.0.1 or localhost with a port)"
    if not SHA256.match(manifest["sha256"]):
        return "sha256 is not 64 hex digits"
    size = manifest.get("size")
    if type(size) is not int or size <= 0:
        return "size is not a positive integer"
    if "notes" in manifest and not isinstance(manifest["notes"], str):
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
