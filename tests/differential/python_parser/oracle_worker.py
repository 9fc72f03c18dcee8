"""Verdicts of one interpreter's ast.parse on sources sent as records on standard input.

Runs under every interpreter from 3.7 on, so it uses only old syntax. Input records are
"NAME\\nLENGTH\\nBYTES" (UTF-8 source); output lines are "NAME\\tok", "NAME\\treject\\tLINE:COL\\tMSG"
"NAME\\tresource\\tMSG" (a resource failure, which is no verdict) or "NAME\\tinternal\\tMSG" (an
exception other than SyntaxError: no rejection). With --eval each text is parsed as one
expression (mode="eval"), as the value of a string annotation is.
"""
import ast
import sys
import warnings


def verdict(src, mode):
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            ast.parse(src, mode=mode)
        return "ok"
    except SyntaxError as e:
        msg = str(e.msg)
        if "too complex" in msg or "too many statically nested blocks" in msg:
            return "resource\t" + msg
        return "reject\t%s:%s\t%s" % (e.lineno, e.offset, msg)
    except (MemoryError, RecursionError) as e:
        return "resource\t" + type(e).__name__
    except ValueError as e:
        # 3.7 to 3.11 refuse NUL bytes with ValueError: a rejection.
        if "null" in str(e):
            return "reject\t0:0\t" + str(e)
        return "internal\t" + str(e)
    except Exception as e:
        return "internal\t%s: %s" % (type(e).__name__, e)


def main():
    sys.setrecursionlimit(10000)
    mode = "eval" if "--eval" in sys.argv[1:] else "exec"
    stdin = sys.stdin.buffer
    out = sys.stdout
    while True:
        name = stdin.readline()
        if not name:
            break
        length = int(stdin.readline())
        data = stdin.read(length)
        src = data.decode("utf-8", "surrogatepass")
        line = verdict(src, mode).replace("\n", " ")
        out.write(name.decode("utf-8").rstrip("\n") + "\t" + line + "\n")
        out.flush()


if __name__ == "__main__":
    main()
