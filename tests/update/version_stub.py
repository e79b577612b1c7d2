"""A small PE file whose only content is a version block: what publish.py
reads the version of. Stands in for a client build in the update tests."""
import struct


def version_info(version):
    parts = [int(p) for p in version.split(".")]
    fixed = struct.pack("<13I", 0xFEEF04BD, 0x10000, parts[0] << 16 | parts[1], parts[2] << 16 | parts[3],
                        parts[0] << 16 | parts[1], parts[2] << 16 | parts[3], 0x3F, 0, 0x40004, 1, 0, 0, 0)
    key = "VS_VERSION_INFO\0".encode("utf-16-le")
    body = struct.pack("<HHH", 0, len(fixed), 0) + key + b"\0\0" + fixed
    return struct.pack("<H", len(body)) + body[2:]


def pe_with_version(version, filler=b""):
    """MZ and PE headers, one section .rsrc with RT_VERSION/1/0409, then `filler`."""
    info = version_info(version)
    section_rva, section_raw = 0x1000, 0x200
    # Root -> type 16 -> name 1 -> language 0x409 -> data entry, then the block.
    def directory(entry_id, target):
        return struct.pack("<IIHHHH", 0, 0, 0, 0, 0, 1) + struct.pack("<II", entry_id, target)
    root = directory(16, 0x80000000 | 24)
    names = directory(1, 0x80000000 | 48)
    languages = directory(0x409, 72)
    data = struct.pack("<IIII", section_rva + 88, len(info), 0, 0)
    resources = root + names + languages + data + info
    size = len(resources)
    pe = 0x40
    coff = struct.pack("<HHIIIHH", 0x14C, 1, 0, 0, 0, 224, 0x0102)
    optional = bytearray(224)
    struct.pack_into("<H", optional, 0, 0x10B)
    struct.pack_into("<I", optional, 92, 16)  # number of directories
    struct.pack_into("<II", optional, 96 + 8 * 2, section_rva, size)
    section = struct.pack("<8sIIIIIIHHI", b".rsrc", size, section_rva, size, section_raw, 0, 0, 0, 0, 0x40000040)
    header = bytearray(b"MZ" + bytes(0x3A) + struct.pack("<I", pe)) + b"PE\0\0" + coff + optional + section
    header += bytes(section_raw - len(header))
    return bytes(header) + resources + filler
