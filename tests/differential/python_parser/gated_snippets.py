"""Version-gated snippets: the first 3.x whose ast.parse accepts each (None: none up to 3.14).

A third item, when present, is the last version that accepts the snippet; instead of a first
version a row may give the set of every version that accepts it. Rows for 3.7 to 3.13
are checked against the installed interpreters by run_differential.py; the 3.14 rows (first
version 14) follow the 3.14 grammar and were checked by hand against it.
"""

ROWS = [
    # 3.7 baseline
    ("x = 1\n", 7),
    ("async def f():\n    await x\n    async for a in b: pass\n    async with c: pass\n", 7),
    ("f((a)=1)\n", 7, 7),
    ("x: int = 1, 2\n", 8),
    ("x: int = yield\n", 8),
    # 3.8
    ("if (n := 10) > 5: pass\n", 8),
    ("print(x := 1)\n", 8),
    ("[y := 1, y**2]\n", 8),
    ("def f(a, /, b): pass\n", 8),
    ("lambda a, /: a\n", 8),
    ("f'{x=}'\n", 8),
    ("f'{x = !r:>10}'\n", 8),
    ("def f():\n    return *a, *b\n", 8),
    ("def f():\n    yield *a, *b\n", 8),
    ("((a) := 1)\n", 8, 8),
    ("[x for x in y if lambda: z]\n", 7, 8),
    ("(*a) = 1\n", 7, 8),
    ("del *a\n", 7, 8),
    # 3.9
    ("@x[0].y\ndef f(): pass\n", 9),
    ("@a.b(1)(2)\ndef f(): pass\n", 9),
    ("@(lambda f: f)\ndef f(): pass\n", 9),
    ("for x in *a, *b: pass\n", 9),
    ("{x := 1, 2}\n", 9),
    ("with (a as b, c as d): pass\n", 9),
    ("with (a, b as c): pass\n", 9),
    ("with (a, b): pass\n", 7),
    ("with (a, b) as c: pass\n", 7),
    ("with a as *b: pass\n", 9),
    ("f'{*a}'\n", {7, 8, 12, 13, 14}),
    # 3.10
    ("match x:\n    case 1: pass\n", 10),
    ("match x:\n    case [a, *rest] | {'k': a, **rest} | C(a, b=c) if a: pass\n", 10),
    ("match = 1\nmatch.x = 2\nmatch[0] = 3\nprint(match)\n", 7),
    ("a[x := 1]\n", 10),
    # 3.11
    ("try:\n    pass\nexcept* E:\n    pass\n", 11),
    ("a[*b]\n", 11),
    ("a[1:2, *b]\n", 11),
    ("def f(*a: *b): pass\n", 11),
    # 3.12
    ("def f[T](x: T) -> T: pass\n", 12),
    ("class C[T: int, *Ts, **P]: pass\n", 12),
    ("type X = int\n", 12),
    ("type X[T] = list[T]\n", 12),
    ("f'{'a'}'\n", 12),
    ("f'{x\n}'\n", 12),
    ("f'''{x # comment\n}'''\n", 12),
    ("f'{\"\\n\".join(a)}'\n", 12),
    ("f'{x:{y:{z}}}'\n", 12),
    ("f'{f'{f'{x}'}'}'\n", 12),
    ("f'{x!r }'\n", 12),
    ("type = 1\nprint(type)\n", 7),
    # A line break ends the format specification of a single-quoted f-string.
    ("f'{x:a\n}'\n", 12),
    ("f'{x:a\n{y}}'\n", 12),
    ("f'{x:a\n b}'\n", None),
    ("f'{x:{y}\n}'\n", {12}),
    ("f'''{x:a\nb}'''\n", 7),
    ("f'{x:{y:\n}}'\n", 12),
    ("f'''{x:{y}a\nb{{}'''\n", 13),
    # From 3.13 on, after a nested field the rest of a format specifier is plain f-string
    # text: a line break ends the string and `{{` is an escape, while `}` still ends the field.
    ("f'{x:{y}a\n}'\n", {12}),
    ("f'{x:{y}{z}\n}'\n", {12}),
    ("f'{x:{y:{z}}a\n}'\n", {12}),
    ("f'{x:{y:{z}\n}}'\n", {12}),
    ("f'{x:{f'{y}'}\n}'\n", {12}),
    ("f'{x:{y}\r\n}'\n", {12}),
    ("f'{x:{y}{{}'\n", 13),
    ("f'{x:{y}}}a}'\n", None),
    # 3.13
    ("def f[T = int](): pass\n", 13),
    ("class C[*Ts = *tuple[int]]: pass\n", 13),
    ("type A[**P = [int]] = int\n", 13),
    # 3.14
    ("t'hello {name}'\n", 14),
    ("x = t'a' t'b'\n", 14),
    ("try:\n    pass\nexcept A, B:\n    pass\n", 14),
    ("try:\n    pass\nexcept* A, B:\n    pass\n", 14),
    # never accepted
    ("try:\n    pass\nexcept A, B as e:\n    pass\n", None),
    ("{**d for d in x}\n", None),
    ("print 1\n", None),
    ("x = t'a' 'b'\n", None),
    ("f'{x:{y:{z:{w}}}}'\n", None),
    ("a <> b\n", None),
    ("f(x for x in y, 1)\n", None),
    ("def f(a=1, b): pass\n", None),
    ("x = 0777\n", None),
]
