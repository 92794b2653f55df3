"""The release side of updates: the build settings' check at configure time and
`./dev sign-update`, whose signatures the host verifies (tests/unit/update_signature_test.cpp)."""

import base64
import datetime
import subprocess

import pytest
from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.asymmetric.utils import encode_dss_signature

from harness.update_feed import REPO, RELEASE_MANIFEST, generate_key, release_sign

KEY = "04" + "ab" * 64

SETTINGS = [
    # feed, key, what configure says (None: accepted)
    ("", "", None),
    ("https://updates.example.com/tovarin/feed.json", KEY, None),
    ("https://updates.example.com:8443/f.json?channel=beta", KEY.upper(), None),
    ("http://127.0.0.1:8080/feed.json", KEY, None),
    ("http://localhost:8080/feed.json", KEY, None),
    ("http://updates.example.com/feed.json", KEY, "plain http is allowed only to 127.0.0.1"),
    ("http://127.0.0.1/feed.json", KEY, "plain http is allowed only to 127.0.0.1"),
    ("https://updates.example.com@evil.example/f", KEY, "not an https url"),
    ("ftp://updates.example.com/f", KEY, "not an https url"),
    ("https://updates.example.com:70000/f", KEY, "the port is not 1 to 65535"),
    ("https://updates.example.com/a b", KEY, "must be percent-encoded"),
    ("https://updates.example.com/a;b", KEY, "must be percent-encoded"),
    ("https://updates.example.com/f", "", "TOVARIN_UPDATE_PUBLIC_KEY is empty"),
    ("https://updates.example.com/f", KEY[:-2], "has 128 hex digits"),
    ("https://updates.example.com/f", KEY[:-1] + "g", "not a hex digit"),
    ("https://updates.example.com/f", "02" + KEY[2:], "does not start with 04"),
    ("", "02" + KEY[2:], "does not start with 04"),
]


@pytest.mark.parametrize("feed,key,problem", SETTINGS)
def test_configure_checks_the_update_settings(feed, key, problem):
    result = subprocess.run(["cmake", "-DFEED=" + feed, "-DKEY=" + key, "-P",
                             str(REPO / "cmake" / "update_settings.cmake")],
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    said = " ".join((result.stdout + result.stderr).split())
    if problem is None:
        assert result.returncode == 0, said
    else:
        assert result.returncode != 0
        assert problem in said


def _verify(public_hex, data, signature_text):
    raw = base64.b64decode(signature_text, validate=True)
    assert len(raw) == 64
    key = ec.EllipticCurvePublicKey.from_encoded_point(ec.SECP256R1(), bytes.fromhex(public_hex))
    der = encode_dss_signature(int.from_bytes(raw[:32], "big"), int.from_bytes(raw[32:], "big"))
    key.verify(der, data, ec.ECDSA(hashes.SHA256()))


def test_sign_update_signs_the_exact_bytes(tmp_path):
    public_hex = generate_key(tmp_path / "key.pem")
    manifest = tmp_path / "feed.json"
    manifest.write_bytes(RELEASE_MANIFEST)

    code, output = release_sign(manifest, tmp_path / "key.pem")

    assert code == 0, output
    assert "public key: %s" % public_hex in output
    text = (tmp_path / "feed.json.sig").read_text(encoding="ascii")
    assert text.endswith("\n") and text.count("\n") == 1
    _verify(public_hex, RELEASE_MANIFEST, text.strip())
    with pytest.raises(InvalidSignature):
        _verify(public_hex, RELEASE_MANIFEST.replace(b"9.0.0", b"9.0.1"), text.strip())


@pytest.mark.parametrize("change,problem", [
    ((b"https://updates.example.com", b"http://updates.example.com"),
     "url: plain http is allowed only to 127.0.0.1"),
    ((b'"size": 1234', b'"size": "1234"'), "size is not a positive integer"),
    ((b'"sha256": "ab', b'"sha256": "'), "sha256 is not 64 hex digits"),
    ((b'"version": "9.0.0", ', b""), "missing version"),
    ((b'"notes"', b'"url"'), "a key appears twice"),
])
def test_sign_update_refuses_a_manifest_the_host_would_refuse(tmp_path, change, problem):
    generate_key(tmp_path / "key.pem")
    manifest = tmp_path / "feed.json"
    manifest.write_bytes(RELEASE_MANIFEST.replace(*change))

    code, output = release_sign(manifest, tmp_path / "key.pem")

    assert code == 1
    assert problem in output
    assert not (tmp_path / "feed.json.sig").exists()


# Manifests that every host refuses and that an earlier tool signed: each is refused by the tool.
HOST_REFUSES = [
    # `$` in a regular expression matches before a final newline.
    ((b'"version": "9.0.0"', b'"version": "9.0.0\\n"'), "version is not numbers"),
    ((b'setup.exe"', b'setup.exe\\n"'), "url: the path holds a character"),
    ((b'"2025-01-05T', b'"2025-13-05T'), "published is not a UTC time"),
    ((b'"version": "9.0.0"', b'"version": "9.2147483648.0"'), "version is not numbers"),
    ((b"updates.example.com/", b"updates.example.com:99999/"), "url: the port is not 1 to 65535"),
    ((b'"size": 1234', b'"size": 18446744073709551616'), "size is not a positive integer"),
    ((b'"size": 1234', b'"size": 1234, "extra": NaN'), "not a JSON value"),
    ((b'"notes": "Signed', b'"notes": "\\ud800 Signed'), "a lone surrogate escape"),
    # One more container than the host's reader nests.
    ((b'"size": 1234', b'"size": 1234, "deep": ' + b"[" * 16 + b"]" * 16), "nested too deep"),
]


@pytest.mark.parametrize("change,problem", HOST_REFUSES)
def test_sign_update_refuses_what_every_host_refuses(tmp_path, change, problem):
    generate_key(tmp_path / "key.pem")
    manifest = tmp_path / "feed.json"
    changed = RELEASE_MANIFEST.replace(*change)
    assert changed != RELEASE_MANIFEST
    manifest.write_bytes(changed)

    code, output = release_sign(manifest, tmp_path / "key.pem")

    assert code == 1, output
    assert problem in output
    assert not (tmp_path / "feed.json.sig").exists()


def test_sign_update_refuses_a_date_more_than_an_hour_ahead(tmp_path):
    generate_key(tmp_path / "key.pem")
    now = datetime.datetime.now(datetime.timezone.utc)
    for ahead, signed in ((datetime.timedelta(minutes=50), True),
                          (datetime.timedelta(minutes=70), False),
                          (datetime.timedelta(days=3000), False)):
        published = (now + ahead).strftime("%Y-%m-%dT%H:%M:%SZ").encode("ascii")
        manifest = tmp_path / "feed.json"
        manifest.write_bytes(RELEASE_MANIFEST.replace(b"2025-01-05T10:00:00Z", published))
        signature = tmp_path / "feed.json.sig"
        if signature.exists():
            signature.unlink()

        code, output = release_sign(manifest, tmp_path / "key.pem")

        assert (code == 0) == signed, (ahead, output)
        assert signature.exists() == signed
        if not signed:
            assert "published is more than an hour ahead" in output


def test_sign_update_refuses_a_key_of_another_curve(tmp_path):
    key = ec.generate_private_key(ec.SECP384R1())
    (tmp_path / "key.pem").write_bytes(key.private_bytes(serialization.Encoding.PEM,
                                                         serialization.PrivateFormat.PKCS8,
                                                         serialization.NoEncryption()))
    (tmp_path / "feed.json").write_bytes(RELEASE_MANIFEST)

    code, output = release_sign(tmp_path / "feed.json", tmp_path / "key.pem")

    assert code == 2
    assert "not an ECDSA P-256 private key" in output
    assert not (tmp_path / "feed.json.sig").exists()
