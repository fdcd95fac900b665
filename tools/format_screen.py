#!/usr/bin/env python3
"""Writes screen and prefab JSON in the layout of the bundled files: nodes with components
or children one key a line, everything else inline while it fits the line.
Usage: tools/format_screen.py FILE..."""
import json, sys

WIDTH = 110

def inline(v):
    return json.dumps(v, ensure_ascii=False)

def is_node(v):
    return isinstance(v, dict) and 'name' in v and ('children' in v or 'components' in v)

def fmt(v, ind, lead):
    """v as text at indentation ind; lead is the text before it on its first line."""
    text = inline(v)
    multi = isinstance(v, list) and len(v) > 1 and all(isinstance(x, dict) and 'kind' in x for x in v)
    if not is_node(v) and not multi and ind + lead + len(text) <= WIDTH:
        return text
    pad = ' ' * ind
    if isinstance(v, dict):
        items = [pad + '  ' + inline(k) + ': ' + fmt(x, ind + 2, len(inline(k)) + 2) for k, x in v.items()]
        return '{\n' + ',\n'.join(items) + '\n' + pad + '}'
    if isinstance(v, list):
        items = [pad + '  ' + fmt(x, ind + 2, 0) for x in v]
        return '[\n' + ',\n'.join(items) + '\n' + pad + ']'
    return text

if __name__ == '__main__':
    for path in sys.argv[1:]:
        with open(path) as f:
            d = json.load(f)
        with open(path, 'w') as f:
            f.write(fmt(d, 0, 0) + '\n')
