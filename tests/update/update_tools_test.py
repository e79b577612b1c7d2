#!/usr/bin/python3
"""tools/update/keygen.py and publish.py as an operator runs them: an
encrypted key pair whose public half checks what publish.py signs; the
manifest's channel lines; re-signing; refusals that leave nothing behind."""
import calendar
import hashlib
import os
import subprocess
import sys
import tempfile
import time

from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, utils

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, '..', '..', 'tools', 'update')
sys.path.insert(0, HERE)
from version_stub import pe_with_version  # noqa: E402


def run(*args):
    return subprocess.run([sys.executable, *args], capture_output=True, text=True, stdin=subprocess.DEVNULL)


def public_key(hex_text):
    raw = bytes.fromhex(hex_text.strip())
    return ec.EllipticCurvePublicKey.from_encoded_point(ec.SECP256R1(), b'\x04' + raw)


def read(path, mode='rb'):
    with open(path, mode) as f:
        return f.read()


def fields_of(manifest):
    return dict(line.split('=', 1) for line in manifest.decode().splitlines() if line)


def checks(key, manifest, signature):
    if len(signature) != 64:
        return False
    der = utils.encode_dss_signature(int.from_bytes(signature[:32], 'big'), int.from_bytes(signature[32:], 'big'))
    try:
        key.verify(der, manifest, ec.ECDSA(hashes.SHA256()))
        return True
    except InvalidSignature:
        return False


def utc(text):
    return calendar.timegm(time.strptime(text, '%Y-%m-%dT%H:%M:%SZ'))


def main():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        phrase = os.path.join(root, 'phrase')
        with open(phrase, 'w') as f:
            f.write('correct horse\n')
        keys = os.path.join(root, 'keys')
        made = run(os.path.join(TOOLS, 'keygen.py'), '--passphrase-file', phrase, keys)
        if made.returncode != 0:
            failures.append(f'keygen.py failed: {made.stderr}')
            return report(failures)
        public_hex = read(os.path.join(keys, 'public.hex'), 'r').strip()
        key = public_key(public_hex)
        key_id = hashlib.sha256(bytes.fromhex(public_hex)).hexdigest()[:16]
        if f'key id: {key_id}' not in made.stdout:
            failures.append(f'keygen.py does not print the key id {key_id}: {made.stdout}')
        private = read(os.path.join(keys, 'private.pem'))
        try:
            serialization.load_pem_private_key(private, password=None)
            failures.append('keygen.py wrote the private key unencrypted')
        except TypeError:
            pass
        serialization.load_pem_private_key(private, password=b'correct horse')
        if run(os.path.join(TOOLS, 'keygen.py'), '--passphrase-file', phrase, keys).returncode == 0:
            failures.append('keygen.py replaced an existing key')
        if read(os.path.join(keys, 'private.pem')) != private:
            failures.append('keygen.py changed an existing private key')
        empty_phrase = os.path.join(root, 'empty-phrase')
        open(empty_phrase, 'w').close()
        if run(os.path.join(TOOLS, 'keygen.py'), '--passphrase-file', empty_phrase,
               os.path.join(root, 'nokey')).returncode == 0 or os.path.exists(os.path.join(root, 'nokey')):
            failures.append('keygen.py took an empty passphrase')

        publish = os.path.join(TOOLS, 'publish.py')
        signing = ['--key', os.path.join(keys, 'private.pem'), '--passphrase-file', phrase]
        exe = os.path.join(root, 'qe.exe')
        with open(exe, 'wb') as f:
            f.write(pe_with_version('1.2.3.65535', bytes(range(256)) * 100))
        site = os.path.join(root, 'site')
        before = time.time()
        if run(publish, *signing, '--version', '01.2.3.65535', exe, site).returncode != 0:
            failures.append('publish.py failed')
            return report(failures)
        manifest = read(os.path.join(site, 'manifest'))
        binary = read(exe)
        fields = fields_of(manifest)
        expected = {'version': '1.2.3.65535', 'size': str(len(binary)), 'sha256': hashlib.sha256(binary).hexdigest(),
                    'url': 'qe-1.2.3.65535.exe', 'rollout': '100', 'key': key_id}
        for name, value in expected.items():
            if fields.get(name) != value:
                failures.append(f'manifest {name}={fields.get(name)!r}, not {value!r}')
        if not int(fields.get('serial', '0')) >= int(before):
            failures.append(f'serial {fields.get("serial")} is below the time of publishing')
        if abs(utc(fields.get('expires', '1970-01-01T00:00:00Z')) - (before + 30 * 86400)) > 120:
            failures.append(f'expires {fields.get("expires")} is not 30 days out')
        if not checks(key, manifest, read(os.path.join(site, 'manifest.sig'))):
            failures.append('the signature does not check against public.hex')
        if read(os.path.join(site, 'qe-1.2.3.65535.exe')) != binary:
            failures.append('the site binary differs from the build')
        if sorted(os.listdir(site)) != ['manifest', 'manifest.sig', 'qe-1.2.3.65535.exe']:
            failures.append(f'site holds {sorted(os.listdir(site))}')

        # Two more releases: each serial higher; the previous binary stays for
        # a reader of the previous manifest, the one before it goes.
        serial = int(fields['serial'])
        for version in ('1.2.4.0', '1.2.5.0'):
            with open(exe, 'wb') as f:
                f.write(pe_with_version(version, b'new' * 1000))
            if run(publish, *signing, '--version', version, '--rollout', '10', exe, site).returncode != 0:
                failures.append(f'publishing {version} failed')
                return report(failures)
            fields = fields_of(read(os.path.join(site, 'manifest')))
            if int(fields['serial']) <= serial:
                failures.append(f'serial {fields["serial"]} after {serial}')
            serial = int(fields['serial'])
        if sorted(os.listdir(site)) != ['manifest', 'manifest.sig', 'qe-1.2.4.0.exe', 'qe-1.2.5.0.exe']:
            failures.append(f'after three releases the site holds {sorted(os.listdir(site))}')

        # Re-signing: a new serial and expiry, the binary untouched; rollout,
        # next key and retirement as asked.
        next_keys = os.path.join(root, 'next')
        run(os.path.join(TOOLS, 'keygen.py'), '--passphrase-file', phrase, next_keys)
        binary_before = read(os.path.join(site, 'qe-1.2.5.0.exe'))
        resigned = run(publish, 'resign', *signing, '--expires-days', '2', '--rollout', '0', '--next-key',
                       os.path.join(next_keys, 'public.hex'), '--retire', '0123456789abcdef', site)
        if resigned.returncode != 0:
            failures.append(f'resign failed: {resigned.stderr}')
        else:
            manifest = read(os.path.join(site, 'manifest'))
            renewed = fields_of(manifest)
            if int(renewed['serial']) <= serial:
                failures.append('resign did not raise the serial')
            if abs(utc(renewed['expires']) - (time.time() + 2 * 86400)) > 120:
                failures.append(f'resign --expires-days 2 wrote {renewed["expires"]}')
            if renewed['rollout'] != '0' or renewed['retire'] != '0123456789abcdef':
                failures.append(f'resign wrote rollout {renewed["rollout"]}, retire {renewed.get("retire")}')
            if renewed.get('next-key') != read(os.path.join(next_keys, 'public.hex'), 'r').strip():
                failures.append('resign did not name the next key')
            for name in ('version', 'size', 'sha256', 'url'):
                if renewed[name] != fields[name]:
                    failures.append(f'resign changed {name}')
            if not checks(key, manifest, read(os.path.join(site, 'manifest.sig'))):
                failures.append('the re-signed manifest does not check')
            if read(os.path.join(site, 'qe-1.2.5.0.exe')) != binary_before:
                failures.append('resign touched the binary')
        # Re-signing keeps the rollout unless told.
        if run(publish, 'resign', *signing, site).returncode != 0 or \
                fields_of(read(os.path.join(site, 'manifest')))['rollout'] != '0':
            failures.append('a plain resign did not keep the rollout')

        empty = os.path.join(root, 'empty.exe')
        open(empty, 'wb').close()
        big = os.path.join(root, 'big.exe')
        with open(big, 'wb') as f:
            f.truncate((32 << 20) + 1)
        other = os.path.join(root, 'other.exe')
        with open(other, 'wb') as f:
            f.write(pe_with_version('1.2.3.4', b'x' * 100))
        no_block = os.path.join(root, 'noblock.exe')
        with open(no_block, 'wb') as f:
            f.write(b'MZ' + bytes(range(256)) * 100)
        wrong_phrase = os.path.join(root, 'wrong')
        with open(wrong_phrase, 'w') as f:
            f.write('wrong horse\n')
        private_key = os.path.join(keys, 'private.pem')
        refusals = [
            ('a version part over 65535', ['--version', '1.2.3.65536', other]),
            ('three version parts', ['--version', '1.2.3', other]),
            ('a version other than the build\'s own', ['--version', '1.2.3.5', other]),
            ('a build without a version block', ['--version', '1.2.3.4', no_block]),
            ('a missing build', ['--version', '1.2.3.4', os.path.join(root, 'none.exe')]),
            ('an empty build', ['--version', '1.2.3.4', empty]),
            ('a build past 32 MiB', ['--version', '1.2.3.4', big]),
            ('a key that is not a private key', ['--key', os.path.join(keys, 'public.hex'), '--version', '1.2.3.4',
                                                 other]),
            ('a wrong passphrase', ['--passphrase-file', wrong_phrase, '--version', '1.2.3.4', other]),
            ('an unsigned build where a signature is required', ['--version', '1.2.3.4', '--require-signature',
                                                                 other]),
            ('a rollout over 100', ['--version', '1.2.3.4', '--rollout', '101', other]),
            ('a retired id that is no key id', ['--version', '1.2.3.4', '--retire', 'XYZ', other]),
            ('no expiry', ['--version', '1.2.3.4', '--expires-days', '0', other]),
        ]
        for number, (what, args) in enumerate(refusals):
            target = os.path.join(root, f'refused{number}')
            leading = [] if '--key' in args else ['--key', private_key]
            phrase_args = [] if '--passphrase-file' in args else ['--passphrase-file', phrase]
            result = run(publish, *leading, *phrase_args, *args, target)
            if result.returncode == 0 or os.path.exists(os.path.join(target, 'manifest')):
                failures.append(f'{what}: published (exit {result.returncode})')
        if run(publish, 'resign', *signing, os.path.join(root, 'nothing')).returncode == 0:
            failures.append('resign of a folder without a manifest succeeded')
    return report(failures)


def report(failures):
    for failure in failures:
        print('FAIL', failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
