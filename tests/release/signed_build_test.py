#!/usr/bin/env python3
"""A release signed as an operator signs one: the client built again with
QE_SIGN_COMMAND running osslsigncode with a throwaway certificate made by
openssl. The uninstaller, the plugin and qe.exe verify; the uninstaller and
the plugin the client carries are the signed ones; the signed qe.exe still
starts (it installs itself, silently) and the uninstaller it wrote removes
that install.

usage: signed_build_test.py SOURCE_DIR BUILD_DIR TOOLCHAIN LOCAL_PORTAL
(run under scripts/wine-env.sh, as ctest does here)
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def make_certificate(folder):
    key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
    made = run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256", "-days", "2",
                "-subj", "/CN=Throwaway release signer", "-addext", "extendedKeyUsage=codeSigning",
                "-keyout", key, "-out", cert])
    if made.returncode != 0:
        raise RuntimeError("openssl: " + made.stderr)
    return key, cert


def wine_path(windows_path):
    return run(["winepath", "-u", windows_path]).stdout.strip()


def main(source, build, toolchain, portal):
    failures = []
    if not shutil.which("osslsigncode"):
        print("FAIL osslsigncode is not installed (scripts/install-deps.sh installs it)")
        return 1
    with tempfile.TemporaryDirectory() as root:
        key, cert = make_certificate(root)
        tree = os.path.join(root, "signed")
        os.makedirs(tree)
        # minizip's sources, fetched once by the build under test.
        shutil.copytree(os.path.join(build, "third_party"), os.path.join(tree, "third_party"))
        sign = f"osslsigncode sign -certs {cert} -key {key} -h sha256 -n Sablor -in {{in}} -out {{out}}"
        configure = ["cmake", "-S", source, "-B", tree, "-G", "Ninja", f"-DCMAKE_TOOLCHAIN_FILE={toolchain}",
                     "-DBUILD_TESTING=OFF", f"-DQE_LOCAL_PORTAL={portal}", f"-DQE_SIGN_COMMAND={sign}"]
        if shutil.which("ccache"):
            configure += ["-DCMAKE_C_COMPILER_LAUNCHER=ccache", "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"]
        for step in (configure, ["cmake", "--build", tree, "--target", "qe"]):
            done = run(step)
            if done.returncode != 0:
                print("FAIL", " ".join(step[:3]), "...\n", done.stdout[-4000:], done.stderr[-4000:])
                return 1
        binaries = {name: os.path.join(tree, "bin", name) for name in ("unists.exe", "KFCser_vg.dll", "qe.exe")}
        for name, path in binaries.items():
            verified = run(["osslsigncode", "verify", "-CAfile", cert, "-in", path])
            if verified.returncode != 0:
                failures.append(f"{name} does not verify: {verified.stdout[-600:]} {verified.stderr[-600:]}")
            elif "sha256" not in verified.stdout.lower():
                failures.append(f"{name}: signed without SHA-256: {verified.stdout[-600:]}")

        with open(binaries["qe.exe"], "rb") as f:
            client = f.read()
        with open(binaries["unists.exe"], "rb") as f:
            if f.read() not in client:
                failures.append("qe.exe does not carry the signed unists.exe")
        with zipfile.ZipFile(os.path.join(tree, "generated", "plugin.zip")) as package:
            packed = package.read("KFCser_vg.dll")
        with open(binaries["KFCser_vg.dll"], "rb") as f:
            if f.read() != packed:
                failures.append("the plugin package does not hold the signed plugin")

        # Published as signed: the manifest names the signed file's size and hash.
        site = os.path.join(root, "site")
        sys.path.insert(0, os.path.join(source, "tools", "update"))
        import publish  # noqa: E402  (its version reader: publish.py takes only the build's own version)
        published = run([sys.executable, os.path.join(source, "tools", "update", "publish.py"), "--key",
                         os.path.join(source, "tools", "update", "test-key", "private.pem"), "--passphrase-file",
                         os.path.join(source, "tools", "update", "test-key", "passphrase"), "--version",
                         publish.version_block(client) or "none", "--require-signature", binaries["qe.exe"], site])
        if published.returncode != 0:
            failures.append(f"publish.py refused the signed qe.exe: {published.stderr}")
        else:
            with open(os.path.join(site, "manifest"), encoding="utf-8") as f:
                manifest = f.read()
            if f"sha256={hashlib.sha256(client).hexdigest()}" not in manifest or f"size={len(client)}" not in manifest:
                failures.append(f"the manifest does not name the signed qe.exe: {manifest}")

        # The signed client starts: a silent install, then its own uninstaller.
        download = os.path.join(root, "download", "12345_678.exe")
        os.makedirs(os.path.dirname(download))
        shutil.copyfile(binaries["qe.exe"], download)
        installed = run(["wine", download, "/s"], timeout=180)
        appdata = run(["wine", "cmd", "/c", "echo %APPDATA%"]).stdout.strip().splitlines()[-1].strip()
        install = wine_path(appdata + "\\velgame\\qe")
        if installed.returncode != 0 or not os.path.isfile(os.path.join(install, "qe.exe")):
            failures.append(f"the signed qe.exe did not install (exit {installed.returncode})")
        else:
            with open(os.path.join(install, "unists.exe"), "rb") as f, open(binaries["unists.exe"], "rb") as g:
                if f.read() != g.read():
                    failures.append("the installed uninstaller is not the signed one")
            removed = run(["wine", os.path.join(install, "unists.exe"), "/S"], timeout=180)
            for _ in range(100):
                if not os.path.exists(install):
                    break
                run(["sleep", "0.1"])
            if removed.returncode != 0 or os.path.exists(install):
                failures.append(f"the signed uninstaller did not remove the install (exit {removed.returncode})")
    for failure in failures:
        print("FAIL", failure)
    if not failures:
        print("ok: unists.exe, KFCser_vg.dll and qe.exe signed with SHA-256 and verified; the signed client installs")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
