#!/usr/bin/env python3
"""The shipped client as built: under its size limit and without symbols,
its symbols kept in the copy beside it that its debug link names; the
programs it carries inside (uninstaller, plugin) without symbols too. All
three carry a version block naming the product, its publisher and its
copyright, and a manifest.

usage: release_binary_test.py CLIENT SYMBOLS_COPY CARRIED...
"""
import os
import struct
import sys
import zlib

SIZE_LIMIT = 3 * 1024 * 1024


class Pe:
    """The COFF header and section table of a PE file, bounds-checked."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if len(d) < 0x40 or d[:2] != b"MZ":
            raise ValueError(f"{path}: no MZ header")
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        if pe + 24 > len(d) or d[pe:pe + 4] != b"PE\0\0":
            raise ValueError(f"{path}: no PE signature")
        (_, count, _, self.symbol_table, self.symbol_count, optional_size, _) = struct.unpack_from(
            "<HHIIIHH", d, pe + 4)
        table = pe + 24 + optional_size
        self.sections = []
        for i in range(count):
            at = table + 40 * i
            if at + 40 > len(d):
                raise ValueError(f"{path}: section table cut short")
            raw_name = d[at:at + 8].rstrip(b"\0").decode("latin-1")
            size, offset = struct.unpack_from("<II", d, at + 16)
            self.sections.append((self.long_name(raw_name), offset, size))

    def long_name(self, name):
        # "/N": offset N into the string table after the symbols.
        if not name.startswith("/") or not self.symbol_table:
            return name
        strings = self.symbol_table + 18 * self.symbol_count
        start = strings + int(name[1:])
        end = self.data.find(b"\0", start)
        return self.data[start:end].decode("latin-1") if 0 <= start < end else name

    def resources(self, kind):
        """The data of every resource of type `kind` (an integer id) in .rsrc."""
        found = []
        for name, offset, size in self.sections:
            if name != ".rsrc":
                continue
            rsrc = self.data[offset:offset + size]
            # The section's virtual address, to turn data addresses into offsets.
            virtual = self.section_address(".rsrc")

            def entries(at):
                named, ids = struct.unpack_from("<HH", rsrc, at + 12)
                for i in range(named + ids):
                    ident, target = struct.unpack_from("<II", rsrc, at + 16 + 8 * i)
                    yield ident, target

            for ident, target in entries(0):
                if ident != kind or not target & 0x80000000:
                    continue
                stack = [target & 0x7FFFFFFF]
                while stack:
                    for _, child in entries(stack.pop()):
                        if child & 0x80000000:
                            stack.append(child & 0x7FFFFFFF)
                        else:
                            address, length = struct.unpack_from("<II", rsrc, child)
                            start = address - virtual
                            found.append(rsrc[start:start + length])
        return found

    def section_address(self, wanted):
        d = self.data
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        count = struct.unpack_from("<H", d, pe + 6)[0]
        optional_size = struct.unpack_from("<H", d, pe + 20)[0]
        table = pe + 24 + optional_size
        for i in range(count):
            at = table + 40 * i
            if d[at:at + 8].rstrip(b"\0").decode("latin-1") == wanted:
                return struct.unpack_from("<I", d, at + 12)[0]
        return 0

    def section(self, name):
        for found, offset, size in self.sections:
            if found == name:
                return self.data[offset:offset + size]
        return None


RT_VERSION, RT_MANIFEST = 16, 24
# What each version block must name, as the system's file properties show it.
VERSION_VALUES = {"CompanyName": "Lumeqi", "ProductName": "Sablor", "LegalCopyright": "Lumeqi"}


def version_block_failures(path, pe):
    failures = []
    blocks = pe.resources(RT_VERSION)
    if len(blocks) != 1:
        return [f"{path}: {len(blocks)} version blocks"]
    block = blocks[0]
    if b"VS_VERSION_INFO".decode().encode("utf-16-le") not in block:
        failures.append(f"{path}: the version resource is not a version block")
    for key, part in VERSION_VALUES.items():
        at = block.find(key.encode("utf-16-le"))
        value = block[at:at + 200].decode("utf-16-le", "replace") if at >= 0 else ""
        if at < 0 or part not in value:
            failures.append(f"{path}: no {key} naming {part!r} in its version block")
    if b"FileVersion".decode().encode("utf-16-le") not in block:
        failures.append(f"{path}: no FileVersion")
    manifests = pe.resources(RT_MANIFEST)
    if len(manifests) != 1 or b"<assembly" not in manifests[0]:
        failures.append(f"{path}: {len(manifests)} manifests")
    return failures


def main(client, symbols, carried):
    failures = []
    size = os.path.getsize(client)
    if size >= SIZE_LIMIT:
        failures.append(f"{client}: {size} bytes, not under {SIZE_LIMIT}")
    shipped = Pe(client)
    if shipped.symbol_count:
        failures.append(f"{client}: {shipped.symbol_count} symbols")
    debug = [name for name, _, _ in shipped.sections if name.startswith(".debug") or name.startswith("/")]
    if debug:
        failures.append(f"{client}: debug sections {debug}")

    if not os.path.isfile(symbols):
        failures.append(f"{symbols}: missing")
    else:
        kept = Pe(symbols)
        if not kept.symbol_count:
            failures.append(f"{symbols}: holds no symbols")
        link = shipped.section(".gnu_debuglink")
        if link is None:
            failures.append(f"{client}: no .gnu_debuglink")
        else:
            name = link.split(b"\0", 1)[0].decode("latin-1")
            crc_at = (len(name) + 1 + 3) & ~3
            crc = struct.unpack_from("<I", link, crc_at)[0] if crc_at + 4 <= len(link) else None
            with open(symbols, "rb") as f:
                actual = zlib.crc32(f.read()) & 0xFFFFFFFF
            if name != os.path.basename(symbols):
                failures.append(f"{client}: debug link names {name!r}")
            elif crc != actual:
                failures.append(f"{client}: debug link's checksum does not match {symbols}")

    for path in carried:
        inner = Pe(path)
        if inner.symbol_count:
            failures.append(f"{path}: {inner.symbol_count} symbols (carried inside the client)")

    for path in [client] + list(carried):
        failures += version_block_failures(path, Pe(path))

    for failure in failures:
        print("FAIL", failure)
    if not failures:
        print(f"ok: {client} {size} bytes, no symbols; symbols in {symbols}")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3:]))
