#!/usr/bin/env python3
"""Reads a crash dump of the client and prints the faulting thread's frames
as function, file and line, from the build's symbols.

    python3 tools/crash/symbolize.py DUMP DBG_DIR

DUMP is a minidump (or its gzip, as the portal stores it). The build of
the dump's first module, the program itself, is named by the build id the
crashed client wrote into its dump (its comment stream, "qe crash facts");
for a dump without one, by the `build_id` field of the portal's
report-N.json beside it. DBG_DIR is a
folder (searched with its subfolders) holding the symbol copies of every
shipped build (`qe.exe.dbg`, from the release build beside `qe.exe`).

A module of the dump is matched with a symbol copy by its build id (the
CodeView record of the dump's module list, or the report's field) where
there is one; Wine writes no CodeView record, so for other modules by the
image's link time and size, which the module list always carries. Addresses are turned into lines by binutils'
addr2line for the image's machine.

The stack is walked by scanning: from the fault's stack pointer upwards,
every stack slot holding an address inside a matched module, right after
a call instruction there, is taken as a return address. Optimised code
keeps no frame pointer chain, so scanning is what works; a stale return
address left in a slot may show up as an extra frame.
"""
import gzip
import json
import os
import re
import shutil
import struct
import subprocess
import sys

MODULE_LIST, EXCEPTION, THREAD_LIST, SYSTEM_INFO, COMMENT = 4, 6, 3, 7, 10
FACTS_HEADING = 'qe crash facts\n'
MODULE_SIZE = 108
MAX_FRAMES = 40


class DumpError(Exception):
    pass


class Dump:
    """The streams of a minidump this tool needs, bounds-checked."""

    def __init__(self, data):
        if len(data) >= 2 and data[:2] == b'\x1f\x8b':
            data = gzip.decompress(data)
        self.data = data
        if len(data) < 32 or data[:4] != b'MDMP':
            raise DumpError('not a minidump (no MDMP header)')
        count, directory = struct.unpack_from('<II', data, 8)
        self.streams = {}
        for i in range(count):
            kind, size, rva = self.unpack('<III', directory + 12 * i)
            if rva + size > len(data):
                raise DumpError('stream %d runs past the end' % kind)
            self.streams.setdefault(kind, (rva, size))
        self.arch = self.read_arch()
        self.modules = self.read_modules()
        self.exception = self.read_exception()
        self.stacks = self.read_stacks()
        self.facts = self.read_facts()

    def unpack(self, fmt, at):
        if at < 0 or at + struct.calcsize(fmt) > len(self.data):
            raise DumpError('record at %d runs past the end' % at)
        return struct.unpack_from(fmt, self.data, at)

    def string(self, rva):
        (length,) = self.unpack('<I', rva)
        if rva + 4 + length > len(self.data):
            raise DumpError('name runs past the end')
        return self.data[rva + 4:rva + 4 + length].decode('utf-16-le', 'replace')

    def read_arch(self):
        if SYSTEM_INFO not in self.streams:
            return 'x86'
        (processor,) = self.unpack('<H', self.streams[SYSTEM_INFO][0])
        return {0: 'x86', 9: 'x64'}.get(processor, 'unknown')

    def read_modules(self):
        modules = []
        if MODULE_LIST not in self.streams:
            return modules
        rva, _ = self.streams[MODULE_LIST]
        (count,) = self.unpack('<I', rva)
        for i in range(count):
            at = rva + 4 + MODULE_SIZE * i
            base, size, _, stamp, name_rva = self.unpack('<QIIII', at)
            cv_size, cv_rva = self.unpack('<II', at + 24 + 52)
            cv = self.data[cv_rva:cv_rva + cv_size] if cv_size and cv_rva + cv_size <= len(self.data) else b''
            modules.append({'base': base, 'size': size, 'stamp': stamp, 'name': self.string(name_rva),
                            'build_id': codeview_id(cv)})
        return modules

    def read_exception(self):
        if EXCEPTION not in self.streams:
            raise DumpError('no exception stream')
        rva, _ = self.streams[EXCEPTION]
        thread, _, code, _, _, address = self.unpack('<IIIIQQ', rva)
        context_size, context_rva = self.unpack('<II', rva + 8 + 152)
        context = self.data[context_rva:context_rva + context_size]
        if self.arch == 'x64':
            if len(context) < 0x100:
                raise DumpError('exception context cut short')
            sp, pc = struct.unpack_from('<Q', context, 0x98)[0], struct.unpack_from('<Q', context, 0xF8)[0]
        else:
            if len(context) < 204:
                raise DumpError('exception context cut short')
            pc, sp = struct.unpack_from('<I', context, 184)[0], struct.unpack_from('<I', context, 196)[0]
        return {'thread': thread, 'code': code, 'address': address, 'pc': pc, 'sp': sp}

    def read_stacks(self):
        stacks = {}
        if THREAD_LIST not in self.streams:
            return stacks
        rva, _ = self.streams[THREAD_LIST]
        (count,) = self.unpack('<I', rva)
        for i in range(count):
            thread, _, _, _, _, start, size, mem_rva = self.unpack('<IIIIQQII', rva + 4 + 48 * i)
            if mem_rva + size <= len(self.data):
                stacks[thread] = (start, self.data[mem_rva:mem_rva + size])
        return stacks

    def read_facts(self):
        """{key: value} the crashed client wrote of itself; {} when none."""
        if COMMENT not in self.streams:
            return {}
        rva, size = self.streams[COMMENT]
        text = self.data[rva:rva + size].split(b'\0', 1)[0].decode('ascii', 'replace')
        if not text.startswith(FACTS_HEADING):
            return {}
        return dict(line.split('=', 1) for line in text[len(FACTS_HEADING):].splitlines() if '=' in line)

    def module_at(self, address):
        for module in self.modules:
            if module['base'] <= address < module['base'] + module['size']:
                return module
        return None


def codeview_id(record):
    """'GUIDAGE' in hex from an RSDS CodeView record; '' when none."""
    if len(record) < 24 or record[:4] != b'RSDS':
        return ''
    return record[4:20].hex() + '%x' % struct.unpack_from('<I', record, 20)[0]


class Image:
    """What a symbol copy's PE headers say: machine, link time, size,
    preferred base, CodeView build id, and its sections' bytes."""

    def __init__(self, path):
        with open(path, 'rb') as f:
            d = f.read()
        if len(d) < 0x40 or d[:2] != b'MZ':
            raise ValueError('no MZ header')
        pe = struct.unpack_from('<I', d, 0x3C)[0]
        if pe + 24 > len(d) or d[pe:pe + 4] != b'PE\0\0':
            raise ValueError('no PE signature')
        self.path = path
        self.data = d
        self.machine, count, self.stamp, _, _, optional_size, _ = struct.unpack_from('<HHIIIHH', d, pe + 4)
        opt = pe + 24
        magic = struct.unpack_from('<H', d, opt)[0]
        if magic == 0x20B:
            self.image_base = struct.unpack_from('<Q', d, opt + 24)[0]
            directories = opt + 112
        else:
            self.image_base = struct.unpack_from('<I', d, opt + 28)[0]
            directories = opt + 96
        self.size = struct.unpack_from('<I', d, opt + 56)[0]
        self.sections = []
        for i in range(count):
            at = opt + optional_size + 40 * i
            vsize, vaddr, raw_size, raw_at = struct.unpack_from('<IIII', d, at + 8)
            flags = struct.unpack_from('<I', d, at + 36)[0]
            self.sections.append((vaddr, vsize, raw_at, raw_size, flags))
        debug_rva, debug_size = struct.unpack_from('<II', d, directories + 6 * 8)
        self.build_id = ''
        for i in range(debug_size // 28):
            at = self.offset(debug_rva + 28 * i)
            if at is None:
                break
            kind, size, _, raw = struct.unpack_from('<IIII', d, at + 12)
            if kind == 2:  # CodeView
                self.build_id = codeview_id(d[raw:raw + size])

    def offset(self, rva):
        for vaddr, vsize, raw_at, raw_size, _ in self.sections:
            if vaddr <= rva < vaddr + min(vsize, raw_size):
                return raw_at + rva - vaddr
        return None

    def is_code(self, rva):
        return any(vaddr <= rva < vaddr + vsize and flags & 0x20000000
                   for vaddr, vsize, _, _, flags in self.sections)

    def bytes_before(self, rva, count):
        at = self.offset(rva - count)
        return self.data[at:at + count] if at is not None and self.offset(rva - 1) is not None else b''


def follows_call(image, rva):
    """Whether the instruction ending at rva is a call: E8 rel32, or FF /2
    in its register, memory and displacement forms."""
    before = image.bytes_before(rva, 7)
    if len(before) < 7:
        return False
    if before[-5] == 0xE8:
        return True
    for length in (2, 3, 4, 6, 7):
        if before[-length] == 0xFF and (before[-length + 1] >> 3) & 7 == 2:
            return True
    return False


def find_images(folder):
    images = []
    for root, _, names in os.walk(folder):
        for name in sorted(names):
            if name.lower().endswith(('.dbg', '.exe', '.dll')):
                try:
                    images.append(Image(os.path.join(root, name)))
                except (OSError, ValueError, struct.error):
                    pass
    return images


def match(module, images):
    """The symbol copy built as this module: same build id where the dump
    has one, else the same link time and size (the file name is the
    tie-breaker, a debug copy first)."""
    base_name = module['name'].replace('\\', '/').rsplit('/', 1)[-1].lower()
    if module['build_id']:
        found = [image for image in images if image.build_id == module['build_id']]
    else:
        found = [image for image in images if image.stamp == module['stamp'] and image.size == module['size']]

    def rank(image):
        name = os.path.basename(image.path).lower()
        return (name != base_name + '.dbg', name != base_name)
    found.sort(key=rank)
    return found[0] if found else None


def addr2line_for(image):
    prefix = {0x14C: 'i686-w64-mingw32-', 0x8664: 'x86_64-w64-mingw32-'}.get(image.machine, '')
    return shutil.which(prefix + 'addr2line') or shutil.which('addr2line')


def lines(image, addresses):
    """function, file:line for each address (virtual, at the image's base)."""
    tool = addr2line_for(image)
    if not tool or not addresses:
        return [('??', '??:0')] * len(addresses)
    out = subprocess.run([tool, '-f', '-C', '-e', image.path] + ['0x%x' % a for a in addresses],
                         capture_output=True, text=True, timeout=60).stdout.splitlines()
    pairs = [(out[i], out[i + 1]) if i + 1 < len(out) else ('??', '??:0') for i in range(0, 2 * len(addresses), 2)]
    return demangle(image, pairs)


def demangle(image, pairs):
    """addr2line for 32-bit PE takes the target's leading underscore off a
    C++ name ("_ZN3Foo3barEv" comes out "ZN3Foo3barEv") and then does not
    demangle it; c++filt does, given the name whole."""
    mangled = sorted({function for function, _ in pairs if re.match(r'^_?Z[NSLt0-9]', function)})
    tool = shutil.which({0x14C: 'i686-w64-mingw32-', 0x8664: 'x86_64-w64-mingw32-'}.get(image.machine, '') +
                        'c++filt') or shutil.which('c++filt')
    if not mangled or not tool:
        return pairs
    whole = ['_' + name if name.startswith('Z') else name for name in mangled]
    out = subprocess.run([tool, '--no-strip-underscore'] + whole, capture_output=True, text=True,
                         timeout=60).stdout.splitlines()
    names = dict(zip(mangled, out)) if len(out) == len(mangled) else {}
    return [(names.get(function, function), line) for function, line in pairs]


def frames(dump, images):
    """(address, module, rva) of the faulting thread: the fault, then the
    return addresses found by scanning its stack."""
    matched = {}
    for module in dump.modules:
        image = match(module, images)
        if image:
            matched[module['base']] = image
    pc = dump.exception['pc'] or dump.exception['address']
    found = [pc]
    start, stack = dump.stacks.get(dump.exception['thread'], (0, b''))
    width = 8 if dump.arch == 'x64' else 4
    sp = dump.exception['sp']
    first = max(0, sp - start) if start <= sp < start + len(stack) else 0
    first -= first % width
    for at in range(first, len(stack) - width + 1, width):
        if len(found) >= MAX_FRAMES:
            break
        value = struct.unpack_from('<Q' if width == 8 else '<I', stack, at)[0]
        module = dump.module_at(value)
        if not module or module['base'] not in matched:
            continue
        image = matched[module['base']]
        rva = value - module['base']
        if image.is_code(rva) and follows_call(image, rva):
            found.append(value)
    result = []
    for address in found:
        module = dump.module_at(address)
        result.append((address, module, matched.get(module['base']) if module else None))
    return result


def describe(dump, images):
    out = []
    exception = dump.exception
    fault = dump.module_at(exception['address'])
    place = ('%s+0x%x' % (short_name(fault), exception['address'] - fault['base'])) if fault else '0x%x' % exception['address']
    out.append('exception 0x%08X at %s, thread %d' % (exception['code'], place, exception['thread']))
    if dump.facts:
        out.append('client %s build id %s%s' % (dump.facts.get('version', '?'), dump.facts.get('build_id', '?'),
                                                ', first start after an update'
                                                if dump.facts.get('first_start_after_update') == '1' else ''))
    for module in dump.modules:
        image = match(module, images)
        out.append('module %s base 0x%x size 0x%x%s' % (short_name(module), module['base'], module['size'],
                                                       ' symbols ' + image.path if image else ''))
    listed = frames(dump, images)
    resolved = {}
    by_image = {}
    for number, (address, module, image) in enumerate(listed):
        if image:
            by_image.setdefault(image.path, (image, []))[1].append((number, address, module))
    for image, entries in by_image.values():
        # A return address is looked up one byte back, in the call itself:
        # the instruction after a call may belong to the next line or function.
        virtual = [image.image_base + address - module['base'] - (1 if number else 0)
                   for number, address, module in entries]
        for (number, _, _), pair in zip(entries, lines(image, virtual)):
            resolved[number] = pair
    for number, (address, module, image) in enumerate(listed):
        where = '%s+0x%x' % (short_name(module), address - module['base']) if module else '0x%x' % address
        function, line = resolved.get(number, ('??', '??:0'))
        out.append('#%-2d %s %s %s' % (number, where, function, line))
    return out


def short_name(module):
    return module['name'].replace('\\', '/').rsplit('/', 1)[-1] or '(blank)'


def report_build_id(dump_path):
    """The `build_id` field of the report stored beside the dump, or ''."""
    base = dump_path
    for suffix in ('.gz', '.dmp'):
        if base.endswith(suffix):
            base = base[:-len(suffix)]
    try:
        with open(base + '.json', encoding='utf-8') as f:
            value = json.load(f).get('build_id', '')
    except (OSError, ValueError, AttributeError):
        return ''
    return value.lower() if isinstance(value, str) and all(c in '0123456789abcdefABCDEF' for c in value) else ''


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    try:
        with open(argv[1], 'rb') as f:
            dump = Dump(f.read())
    except (OSError, DumpError, EOFError, gzip.BadGzipFile, struct.error) as error:
        print('cannot read %s: %s' % (argv[1], error), file=sys.stderr)
        return 1
    # The program is the first module of a dump.
    if dump.modules and not dump.modules[0]['build_id']:
        own = dump.facts.get('build_id', '').lower()
        if not own or any(c not in '0123456789abcdef' for c in own):
            own = report_build_id(argv[1])
        dump.modules[0]['build_id'] = own
    for line in describe(dump, find_images(argv[2])):
        print(line)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
