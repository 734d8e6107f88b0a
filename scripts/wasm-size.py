#!/usr/bin/env python3
"""Where game.wasm's bytes go: each function's body in the code section, named by the symbol map
that the link writes (--emit-symbol-map: one "index:name" a line), summed per library and per part
of the engine, with the data segments and the other sections as rows of their own.

    scripts/wasm-size.py game.wasm game.js.symbols [--top N]

Names are demangled with llvm-cxxfilt (Debian's llvm) when there is one.
"""
import argparse
import collections
import re
import shutil
import subprocess
import sys
import zlib


def leb(data, at):
    value = shift = 0
    while True:
        b = data[at]
        at += 1
        value |= (b & 0x7F) << shift
        shift += 7
        if b < 0x80:
            return value, at


def sections(data):
    if data[:4] != b'\0asm':
        sys.exit('not a wasm module')
    at = 8
    while at < len(data):
        kind = data[at]
        size, body = leb(data, at + 1)
        yield kind, body, size, body - at
        at = body + size


def imported_functions(data, body):
    count, at = leb(data, body)
    funcs = 0
    for _ in range(count):
        for _ in range(2):
            n, at = leb(data, at)
            at += n
        kind = data[at]
        at += 1
        if kind == 0:
            _, at = leb(data, at)
            funcs += 1
        elif kind == 1:
            at += 1
            flags, at = leb(data, at)
            _, at = leb(data, at)
            if flags & 1:
                _, at = leb(data, at)
        elif kind == 2:
            flags, at = leb(data, at)
            _, at = leb(data, at)
            if flags & 1:
                _, at = leb(data, at)
        elif kind == 3:
            at += 2
        else:
            at += 1  # a tag: attribute, then its type index
            _, at = leb(data, at)
    return funcs


# First match wins: a library's own prefixes, then the engine's and the game's namespaces.
GROUPS = [
    ('SQLite', r'^(sqlite3|_?sqlite|pager|btree|vdbe|yy|whereLoop|exprCode)|sqlite3'),
    ('FreeType', r'^(FT_|ft_|tt_|TT_|cff_|CFF_|ps_|PS_|t1_|T1_|af_|AF_|sfnt_|gray_|pfr_|FTC_|psh_|tt_face|cid_|t42_|bdf_|pcf_|winfnt|Gzip|gzip)'),
    ('HarfBuzz', r'(^hb_|\bOT::|\bAAT::|\bCFF::|\bgraph::|_hb_|hb_[a-z_]+_t\b|\bhb_)'),
    ('FriBidi', r'^fribidi'),
    ('Bullet', r'^(bt|gjkepa|btGjk|_btMpr|Bullet|gim_|GIM_)|\bbt[A-Z]'),
    ('Box2D', r'^b2|\bb2[A-Z]'),
    ('pugixml', r'\bpugi::'),
    ('nlohmann json', r'\bnlohmann::'),
    ('fmt', r'\bfmt::'),
    ('CLI11', r'\bCLI::'),
    ('stb', r'^stb|^stbtt|^stbi'),
]
ENGINE = re.compile(r'\bengine::(?:[A-Za-z_]+::)*?([A-Z][A-Za-z0-9_]*)')


def group(name, engine_parts):
    for label, pattern in GROUPS:
        if re.search(pattern, name):
            return label
    if 'game::' in name:
        return 'game'
    if 'engine::' in name:
        m = ENGINE.search(name)
        part = engine_parts.get(m.group(1)) if m else None
        return 'engine/' + (part or 'other')
    if re.search(r'\bstd::|__cxa|__cxx|operator new|operator delete|\babi::|__gxx|_Unwind|libunwind', name):
        return 'C++ library'
    if re.match(r'^(invoke_|dynCall|emscripten|_emscripten|stackAlloc|stackSave|stackRestore|__wasm|legalstub|legalfunc|orig\$|em_|__em)', name):
        return 'emscripten glue'
    return 'C library and other'


def engine_parts(root):
    """Class name -> engine folder, from the engine's headers (a class's own header names its part)."""
    import os
    parts = {}
    base = os.path.join(root, 'engine')
    for dirpath, _, files in os.walk(base):
        rel = os.path.relpath(dirpath, base)
        for f in files:
            if not f.endswith('.h'):
                continue
            with open(os.path.join(dirpath, f), encoding='utf-8', errors='replace') as h:
                for m in re.finditer(r'^(?:class|struct)\s+([A-Z][A-Za-z0-9_]*)\b[^;]*$', h.read(), re.M):
                    parts.setdefault(m.group(1), rel)
    return parts


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('wasm')
    ap.add_argument('symbols')
    ap.add_argument('--top', type=int, default=0, help='also list the N largest functions')
    ap.add_argument('--root', default=__file__.rsplit('/scripts/', 1)[0])
    args = ap.parse_args()
    data = open(args.wasm, 'rb').read()
    names = {}
    for line in open(args.symbols, encoding='utf-8', errors='replace'):
        index, _, name = line.rstrip('\n').partition(':')
        if index.isdigit():
            # The map escapes what a wasm name may not hold as \XX (hex).
            names[int(index)] = re.sub(r'\\([0-9a-fA-F]{2})', lambda m: chr(int(m.group(1), 16)), name)
    cxxfilt = shutil.which('llvm-cxxfilt') or shutil.which('llvm-cxxfilt-14') or shutil.which('c++filt')
    if cxxfilt and names:
        keys = sorted(names)
        out = subprocess.run([cxxfilt], input='\n'.join(names[k] for k in keys), capture_output=True, text=True).stdout
        for k, n in zip(keys, out.split('\n')):
            names[k] = n
    parts = engine_parts(args.root)
    totals = collections.Counter()
    blobs = collections.defaultdict(list)  # each group's bytes, compressed alone for its gzip column
    functions = []
    imports = 0
    for kind, body, size, header in sections(data):
        if kind == 2:
            imports = imported_functions(data, body)
        if kind == 10:
            count, at = leb(data, body)
            for i in range(count):
                n, start = leb(data, at)
                name = names.get(imports + i, f'function {imports + i}')
                g = group(name, parts)
                totals[g] += n + (start - at)
                blobs[g].append(data[at:start + n])
                functions.append((n + (start - at), name))
                at = start + n
        else:
            g = 'data segments' if kind == 11 else {0: 'custom sections', 1: 'types', 2: 'imports', 3: 'function list',
                                                   6: 'globals', 7: 'exports', 9: 'element table'}.get(kind, 'other sections')
            totals[g] += size + header
            blobs[g].append(data[body - header:body + size])
    total = len(data)
    # gzip of each group alone: more than its share of the whole file's gzip, but in proportion.
    print(f'{"where":32} {"bytes":>10} {"share":>7} {"gzip alone":>11}')
    for label, n in totals.most_common():
        gz = len(zlib.compress(b''.join(blobs[label]), 9))
        print(f'{label:32} {n:>10} {100 * n / total:6.1f}% {gz:>11}')
    print(f'{"all":32} {total:>10} {"":7} {len(zlib.compress(data, 9)):>11}')
    if args.top:
        print()
        for n, name in sorted(functions, reverse=True)[:args.top]:
            print(f'{n:>8}  {name[:140]}')


if __name__ == '__main__':
    main()
