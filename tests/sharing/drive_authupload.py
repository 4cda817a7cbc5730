"""Drives the sharing script the way the embedding does, for the tests.

Loads resources/pysocialnetwork/authupload.py as the module "pythonrt" with
its folder on sys.path, sets ENDPOINTS, creates the service object and calls
its methods; every answer and every callback is printed as one JSON line on
standard output:

  {"event": "login_url", "url": ...}
  {"event": "verify", "url_kind": "login"|"allow"|"deny"|"given", "result": n, "error": ...}
    ("given": an address of --verify-first, --verify-during or --verify)
  {"event": "account", "token": ..., "name": ..., "categories": ..., "hd": n, "sd": n, "limit": n, "error": ...}
  {"event": "set_token", "result": n, "error": ...}
  {"event": "callback", "user": n, "code": n, "text": ..., "t": seconds since the upload started}
  {"event": "stopped", "stop_seconds": ..., "thread_alive": bool}
  {"event": "end", "cpu": processor seconds the harness took so far}

The sign-in page is fetched as a browser would and its "Allow" or "Deny"
link followed (handed to VerifyRedirectURL).
"""

import argparse
import html
import importlib.util
import json
import os
import re
import sys
import threading
import time
import urllib.request

USER = 4242
_out_lock = threading.Lock()


def emit(**event):
    with _out_lock:
        sys.stdout.write(json.dumps(event) + "\n")
        sys.stdout.flush()


def load_script(folder):
    sys.path.append(folder)
    found = importlib.util.spec_from_file_location("pythonrt", os.path.join(folder, "authupload.py"))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def follow(login_url, link_id):
    with urllib.request.urlopen(login_url, timeout=30) as page:
        text = page.read().decode("utf-8")
    match = re.search(r'<a id="%s" href="([^"]*)"' % link_id, text)
    if not match:
        raise SystemExit("the sign-in page has no link %s" % link_id)
    return html.unescape(match.group(1))


def account(service):
    emit(event="account", token=service.GetAccessToken(), name=service.GetUserName(),
         categories=service.GetVideoCategories(), hd=service.GetVideoHD(), sd=service.GetVideoSD(),
         limit=service.GetLimitSpace(), key=service.GetAppKey(), error=service.GetLastError())


def change_file(path, how):
    if how == "shrink":
        with open(path, "r+b") as f:
            f.truncate(os.path.getsize(path) // 2)
    elif how == "grow":
        with open(path, "ab") as f:
            f.write(b"\0" * 4096)
    elif how == "rewrite":
        with open(path, "r+b") as f:
            f.seek(os.path.getsize(path) - 1)
            f.write(b"\x01")
        st = os.stat(path)
        os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns + 1000000000))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--scripts", required=True)
    p.add_argument("--service", required=True)
    p.add_argument("--endpoints", default="{}")
    p.add_argument("--key", default="")
    p.add_argument("--secret", default="")
    p.add_argument("--redirect", default="http://127.0.0.1/oauth2callback")
    p.add_argument("--signin", choices=["allow", "deny", "none"], default="none")
    p.add_argument("--verify-first", action="append", default=[],
                   help="an address for VerifyRedirectURL before any sign-in")
    p.add_argument("--login-only", action="store_true", help="ask for the login address, follow nothing")
    p.add_argument("--verify-during", action="append", default=[],
                   help="an address for VerifyRedirectURL while the sign-in waits for its answer")
    p.add_argument("--verify", action="append", default=[], help="an address for VerifyRedirectURL after the sign-in")
    p.add_argument("--token", help="a token record for SetAccessToken")
    p.add_argument("--account", action="store_true", help="print the account details")
    p.add_argument("--logout", action="store_true", help="Logout, then print the account details again")
    p.add_argument("--upload")
    p.add_argument("--raw-name", choices=["copy", "missing"],
                   help="upload under a file name that is not UTF-8 (a copy of --upload, or none)")
    p.add_argument("--title", default="")
    p.add_argument("--description", default="")
    p.add_argument("--privacy", default="")
    p.add_argument("--tags", default="")
    p.add_argument("--category", default="")
    p.add_argument("--stop-at-progress", action="store_true", help="StopUpload at the first progress report")
    p.add_argument("--stop-after", type=float, help="StopUpload this many seconds after the start")
    p.add_argument("--change-at-progress", choices=["shrink", "grow", "rewrite"])
    p.add_argument("--callback-delay", type=float, default=0.0, help="seconds each callback takes")
    p.add_argument("--wait", type=float, default=90.0, help="longest wait for the upload's outcome")
    p.add_argument("--linger", type=float, default=0.0, help="seconds to keep listening after a stop")
    args = p.parse_args()

    module = load_script(args.scripts)
    module.ENDPOINTS = json.loads(args.endpoints)
    service = module.CreateAuInstance(args.service)
    service.SetBrand("zidivuv")
    service.SetAppKey(args.key)
    service.SetAppSecret(args.secret)
    service.SetRedirectURL(args.redirect)

    if args.token is not None:
        emit(event="set_token", result=service.SetAccessToken(args.token), error=service.GetLastError())

    for url in args.verify_first:
        emit(event="verify", url_kind="given", result=service.VerifyRedirectURL(url), error=service.GetLastError())
    if args.login_only:
        emit(event="login_url", url=service.GetLoginURL(), error=service.GetLastError())
        for url in args.verify_during:
            emit(event="verify", url_kind="given", result=service.VerifyRedirectURL(url), error=service.GetLastError())
    elif args.signin != "none":
        login = service.GetLoginURL()
        emit(event="login_url", url=login, error=service.GetLastError())
        if login:
            emit(event="verify", url_kind="login", result=service.VerifyRedirectURL(login),
                 error=service.GetLastError())
            for url in args.verify_during:
                emit(event="verify", url_kind="given", result=service.VerifyRedirectURL(url),
                     error=service.GetLastError())
            target = follow(login, args.signin)
            emit(event="verify", url_kind=args.signin, result=service.VerifyRedirectURL(target),
                 error=service.GetLastError())
    for url in args.verify:
        emit(event="verify", url_kind="given", result=service.VerifyRedirectURL(url), error=service.GetLastError())
    if args.account:
        account(service)
    if args.logout:
        service.Logout()
        account(service)

    if not args.upload:
        emit(event="end", cpu=round(time.process_time(), 3))
        return

    outcome = threading.Event()
    first_progress = threading.Event()
    started = time.monotonic()
    changed = []

    def callback(user, code, text):
        try:
            text.encode("utf-8")
            utf8 = True
        except UnicodeEncodeError:
            utf8 = False
        emit(event="callback", user=user, code=code, text=text, utf8=utf8, t=round(time.monotonic() - started, 3))
        if code == 1:
            if args.change_at_progress and not changed:
                changed.append(True)
                change_file(args.upload, args.change_at_progress)
            first_progress.set()
        else:
            outcome.set()
        if args.callback_delay:
            time.sleep(args.callback_delay)
        return 0

    service.SetCallback(callback)
    service.SetUserObj(USER)
    path = args.upload
    if args.raw_name:
        raw = os.path.join(os.path.dirname(os.fsencode(path)),
                           b"\xffraw name.mp4" if args.raw_name == "copy" else b"\xffmissing video.mp4")
        if args.raw_name == "copy":
            with open(path, "rb") as source, open(raw, "wb") as target:
                target.write(source.read())
        path = os.fsdecode(raw)
    service.StartUpload(path, args.title, args.description, args.privacy, args.tags, args.category)
    emit(event="started", returned_after=round(time.monotonic() - started, 3))

    stop_wait = None
    if args.stop_at_progress:
        stop_wait = first_progress
    elif args.stop_after is not None:
        stop_wait = threading.Event()
        threading.Timer(args.stop_after, stop_wait.set).start()
    if stop_wait is not None:
        if not stop_wait.wait(args.wait):
            emit(event="no_progress")
        else:
            before = time.monotonic()
            service.StopUpload()
            elapsed = time.monotonic() - before
            uploads = [t for t in threading.enumerate() if t.name == "pysocialnetwork-upload"]
            emit(event="stopped", stop_seconds=round(elapsed, 3), thread_alive=any(t.is_alive() for t in uploads),
                 t=round(time.monotonic() - started, 3))
            time.sleep(args.linger)
    elif not outcome.wait(args.wait):
        emit(event="timeout")
    if args.account:
        account(service)
    emit(event="end", cpu=round(time.process_time(), 3))


if __name__ == "__main__":
    main()
