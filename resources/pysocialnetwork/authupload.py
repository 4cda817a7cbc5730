"""Sharing script of Postwick: signs a user in to YouTube, Vimeo or Facebook
and uploads a video file there.

The framework loads this file as the module "pythonrt", sets ENDPOINTS (the
"UploadServiceEndpoints" dictionary of Info.plist: service name -> dictionary
of text -> text; empty when absent) and calls CreateAuInstance(name) once per
upload object. A service's dictionary replaces the public addresses ("auth",
"token", "api", "upload", "graph", "video", "watch") and may set
"timeout_s" (seconds one step may take, at most 60; 30 when absent) and
"retry_delay_s" (the first pause before trying an upload step again).

The object's methods answer texts and integers only and never raise.
Uploads run on a daemon thread and report through the callback given to
SetCallback: cb(user, 1, "percent"), cb(user, 2, link), cb(user, 3, reason),
cb(user, 4, reason) when the authorization has expired. After StopUpload
nothing more is reported.

Protocols: OAuth 2.0 authorization code with PKCE (S256) and state; YouTube
Data API v3 resumable uploads; Vimeo uploads over tus 1.0.0; Facebook Graph
API chunked resumable video uploads. Tokens, codes and secrets are never
printed and never part of an error text.
"""

import base64
import json
import os
import threading
import time
import urllib.parse

import sharehttp
from sharehttp import Cancelled, HttpError

ENDPOINTS = {}

_DEFAULT_ENDPOINTS = {
    "youtube": {
        "auth": "https://accounts.google.com/o/oauth2/v2/auth",
        "token": "https://oauth2.googleapis.com/token",
        "api": "https://www.googleapis.com/youtube/v3",
        "upload": "https://www.googleapis.com/upload/youtube/v3/videos",
        "watch": "https://www.youtube.com/watch?v=",
        "signin": "browser",
    },
    "vimeo": {
        "auth": "https://api.vimeo.com/oauth/authorize",
        "token": "https://api.vimeo.com/oauth/access_token",
        "api": "https://api.vimeo.com",
        "signin": "embedded",
    },
    "facebook": {
        "auth": "https://www.facebook.com/v19.0/dialog/oauth",
        "token": "",  # {graph}/oauth/access_token
        "graph": "https://graph.facebook.com/v19.0",
        "video": "https://graph-video.facebook.com/v19.0",
        "watch": "https://www.facebook.com/",
        "signin": "embedded",
    },
}

_SCOPES = {
    "youtube": "https://www.googleapis.com/auth/youtube.upload https://www.googleapis.com/auth/youtube.readonly",
    "vimeo": "public private upload edit",
    "facebook": "public_profile,publish_video",
}

_TITLES = {"youtube": "YouTube", "vimeo": "Vimeo", "facebook": "Facebook"}

# Largest video each service takes, in MiB, for services without an account quota.
_SIZE_LIMITS_MIB = {"youtube": 256 * 1024, "facebook": 10 * 1024}

DEFAULT_TIMEOUT = 30.0  # seconds one step may take (connect, or the whole answer)
MAX_TIMEOUT = 60.0
MAX_TRIES = 5           # resumptions of one upload after failures
READ_BLOCK = 8 * 1024 * 1024
SEND_BLOCK = 1024 * 1024
PROGRESS_INTERVAL = 0.2
STOP_WAIT = 2.0
EXPIRY_MARGIN = 60      # seconds before expiry at which a token is renewed
DEFAULT_CATEGORY = "22"  # People & Blogs
_MIB = 1024 * 1024
_INT32_MAX = 2 ** 31 - 1


# ---------------------------------------------------------------------------
# Failures


class ShareError(Exception):
    def __init__(self, text):
        Exception.__init__(self, text)
        self.text = text


class Failed(ShareError):
    """A failure that trying again would not mend."""


class Transient(ShareError):
    """A failure that another try may get past (connection, 5xx, time-out)."""


class Unauthorized(ShareError):
    """The service answered 401: the access token is no longer good."""


class Expired(ShareError):
    """The authorization has expired and cannot be renewed here."""


def _text(text):
    """A text the framework can hand on as UTF-8: file names that are not
    UTF-8 reach the script with escapes, which become replacement marks."""
    return text.encode("utf-8", "surrogateescape").decode("utf-8", "replace")


def _clean(text, limit=300):
    """A service's text made fit for a message: printable, one line, short."""
    if not isinstance(text, str):
        text = json.dumps(text, ensure_ascii=False) if text is not None else ""
    text = "".join(c if c.isprintable() else " " for c in text).strip()
    return text[:limit] + ("..." if len(text) > limit else "")


def _loads(text):
    """JSON text (bytes as UTF-8) as Python values; ValueError for text that
    is not UTF-8 or not JSON. The parser descends once per level of nesting
    and stops at the interpreter's recursion limit (about 1,000 levels, the
    bound of what is read); a deeper answer is unreadable like any other that
    is not JSON, rather than an internal error. Answers are at most
    sharehttp.MAX_JSON_BODY long and parsed in one pass."""
    if isinstance(text, (bytes, bytearray)):
        text = text.decode("utf-8")
    try:
        return json.loads(text)
    except RecursionError:
        raise ValueError("the JSON text is nested too deeply") from None


def _service_message(body):
    """The error text of a service's JSON answer, or ""."""
    try:
        data = _loads(body)
    except ValueError:
        return ""
    if not isinstance(data, dict):
        return ""
    error = data.get("error")
    parts = []
    if isinstance(error, dict):
        for key in ("message", "status", "type"):
            if isinstance(error.get(key), str):
                parts.append(error[key])
                break
    elif isinstance(error, str):
        parts.append(error)
    for key in ("error_description", "developer_message", "message"):
        if isinstance(data.get(key), str):
            parts.append(data[key])
            break
    return _clean(": ".join(parts))


def _json(what, response):
    try:
        return _loads(response.body)
    except ValueError:
        raise Failed("%s: the service's answer is not JSON" % what)


def _field(what, data, *path, kind=str, required=True, default=None):
    """data[path...] checked to be of `kind`; Failed when it is missing or of
    another type (the answer has an unexpected shape)."""
    value = data
    for key in path:
        if isinstance(value, dict) and key in value:
            value = value[key]
        elif isinstance(value, list) and isinstance(key, int) and -len(value) <= key < len(value):
            value = value[key]
        else:
            if required:
                raise Failed("%s: the service's answer has an unexpected shape (no %s)" % (
                    what, ".".join(str(p) for p in path)))
            return default
    if kind is int:
        if isinstance(value, bool):
            ok = False
        elif isinstance(value, int):
            ok = True
        elif isinstance(value, str) and value.isdigit() and len(value) < 19:
            value, ok = int(value), True
        else:
            ok = False
    elif kind is bool:
        ok = isinstance(value, bool)
    else:
        ok = isinstance(value, kind)
    if not ok:
        raise Failed("%s: the service's answer has an unexpected shape (%s)" % (
            what, ".".join(str(p) for p in path)))
    return value


def _safe_id(what, text):
    if not text or len(text) > 256 or not all(c.isalnum() or c in "-_.~:/" for c in text):
        raise Failed("%s: the service's answer has an unexpected shape (an unusable id)" % what)
    return text


def _classify(what, response, ok=(200, 201)):
    """Raises for an answer whose status is not one of `ok`."""
    status = response.status
    if status in ok:
        return
    detail = _service_message(response.body)
    text = "%s: the service answered HTTP %d%s" % (what, status, (" (" + detail + ")") if detail else "")
    if status == 401:
        raise Unauthorized(text)
    if status >= 500 or status in (408, 429):
        raise Transient(text)
    raise Failed(text)


def _tags(text):
    """Tags typed as one text: separated by commas, or by blanks when there
    is no comma."""
    separator = "," if "," in text else None
    return [t.strip() for t in text.split(separator) if t.strip()][:100]


try:
    # The interpreter's own SHA-256: hashlib would first load OpenSSL's
    # library, which the sign-in address does not need.
    from _sha256 import sha256 as _sha256
except ImportError:
    from hashlib import sha256 as _sha256


def _b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode("ascii")


def _token_urlsafe(nbytes):
    """What secrets.token_urlsafe gives (nbytes from os.urandom, URL-safe
    Base64 without padding), without importing secrets, hmac and random
    before the sign-in address is given."""
    return _b64url(os.urandom(nbytes))


def _token_text(what, value, limit):
    if not isinstance(value, str) or not value or len(value) > limit or not all(
            33 <= ord(c) < 127 and c not in "\"\\" for c in value):
        raise Failed("%s: the service's answer has an unexpected shape (an unusable token)" % what)
    return value


# ---------------------------------------------------------------------------
# The file being uploaded


class _Source(object):
    """The video file, read in blocks; a file that changes while it is being
    sent stops the upload."""

    def __init__(self, path):
        if not path:
            raise Failed("No file was given to upload.")
        try:
            self.file = open(path, "rb")
        except FileNotFoundError:
            raise Failed("The file %s does not exist." % path)
        except OSError as e:
            raise Failed("The file %s cannot be read (%s)." % (path, e.strerror or e))
        self.path = path
        st = os.fstat(self.file.fileno())
        self.size = st.st_size
        self.stamp = (st.st_size, st.st_mtime_ns, st.st_ino)
        if self.size <= 0:
            self.close()
            raise Failed("The file %s is empty." % path)

    def close(self):
        try:
            self.file.close()
        except OSError:
            pass

    def check(self):
        st = os.fstat(self.file.fileno())
        try:
            now = os.stat(self.path)
            replaced = now.st_ino != st.st_ino
        except OSError:
            replaced = True
        if (st.st_size, st.st_mtime_ns, st.st_ino) != self.stamp or replaced:
            raise Failed("The file %s changed while it was being uploaded; the upload was stopped." % self.path)

    def pieces(self, start, end, sent):
        """Yields the bytes [start, end) in blocks; sent(n) is told after
        each block has gone."""
        self.check()
        self.file.seek(start)
        position = start
        while position < end:
            block = self.file.read(min(READ_BLOCK, end - position))
            if not block:
                self.check()
                raise Failed("The file %s became shorter while it was being uploaded." % self.path)
            view = memoryview(block)
            for offset in range(0, len(view), SEND_BLOCK):
                self.check()
                piece = view[offset:offset + SEND_BLOCK]
                yield piece
                position += len(piece)
                sent(position)
        if end == self.size:
            if self.file.read(1):
                raise Failed("The file %s grew while it was being uploaded; the upload was stopped." % self.path)
        self.check()


class _Progress(object):
    def __init__(self, report, total):
        self.report = report
        self.total = total
        self.percent = -1
        self.when = 0.0

    def __call__(self, done):
        percent = min(100, max(0, done * 100 // self.total))
        now = time.monotonic()
        if percent > self.percent and (self.percent < 0 or now - self.when >= PROGRESS_INTERVAL):
            self.percent, self.when = percent, now
            self.report(1, str(percent))

    def finish(self):
        if self.percent < 100:
            self.percent = 100
            self.report(1, "100")


class _Job(object):
    def __init__(self, args):
        self.path, self.title, self.description, self.privacy, self.tags, self.category = args
        self.cancel = threading.Event()
        self.silenced = False
        self.thread = None
        self.tries = 0
        self.refreshes = 0
        self.source = None

    def retry(self, service, error):
        """Counts a failed try; waits before the next one or gives up."""
        self.tries += 1
        if self.tries > MAX_TRIES:
            raise Failed("%s (gave up after %d tries)" % (error.text, MAX_TRIES + 1))
        delay = min(service.retry_delay * (2 ** (self.tries - 1)), 8.0)
        if self.cancel.wait(delay):
            raise Cancelled()


# ---------------------------------------------------------------------------
# The service objects


class _Base(object):
    name = ""

    def __init__(self, name):
        self.name = name
        self._last_error = ""
        self._brand = ""
        self._app_key = ""
        self._app_secret = ""
        self._redirect = ""
        self._callback = None
        self._user = 0

    def _guard(self, default, fn, *args):
        try:
            return fn(*args)
        except Exception as e:  # the framework must never see a raise
            self._last_error = "Internal error of the sharing script (%s)." % type(e).__name__
            return default

    # Methods the framework calls.
    def SetBrand(self, brand):
        self._brand = brand if isinstance(brand, str) else ""

    def SetAppKey(self, key):
        self._app_key = key if isinstance(key, str) else ""

    def SetAppSecret(self, secret):
        self._app_secret = secret if isinstance(secret, str) else ""

    def SetRedirectURL(self, url):
        self._redirect = url if isinstance(url, str) else ""

    def GetAppKey(self):
        return self._app_key

    def GetAppSecret(self):
        return self._app_secret

    def GetLastError(self):
        return self._last_error

    def SetCallback(self, callback):
        self._callback = callback

    def SetUserObj(self, user):
        self._user = user if isinstance(user, int) else 0


class _Unsupported(_Base):
    """Flickr and Instagram: known names without a service behind them."""

    def _text(self):
        return "Signing in to %s is not supported." % (self.name.capitalize() or "this service")

    def GetLoginURL(self):
        self._last_error = self._text()
        return ""

    def Logout(self):
        pass

    def VerifyRedirectURL(self, url):
        self._last_error = self._text()
        return 2

    def SetAccessToken(self, token):
        self._last_error = self._text()
        return 0

    def GetAccessToken(self):
        return "error"

    def GetUserName(self):
        return ""

    def GetVideoCategories(self):
        return ""

    def GetVideoHD(self):
        return 0

    def GetVideoSD(self):
        return 0

    def GetLimitSpace(self):
        return 0

    def StartUpload(self, path, title, description, privacy, tags, category):
        callback, user = self._callback, self._user
        text = "Uploading to %s is not supported." % (self.name.capitalize() or "this service")

        def report():
            try:
                callback(user, 3, text)
            except Exception:
                pass

        if callback is not None:  # reported from a thread of its own, like an upload's outcome
            threading.Thread(target=report, name="pysocialnetwork-upload", daemon=True).start()

    def StopUpload(self):
        pass


class _Service(_Base):
    def __init__(self, name):
        _Base.__init__(self, name)
        self.title = _TITLES[name]
        configured = ENDPOINTS.get(name) if isinstance(ENDPOINTS, dict) else None
        self._endpoints = dict(_DEFAULT_ENDPOINTS[name])
        if isinstance(configured, dict):
            for key, value in configured.items():
                if isinstance(key, str) and isinstance(value, str):
                    self._endpoints[key] = value
        self.timeout = self._option("timeout_s", DEFAULT_TIMEOUT, 0.05, MAX_TIMEOUT)
        self.retry_delay = self._option("retry_delay_s", 1.0, 0.0, 10.0)
        self._lock = threading.RLock()        # sign-in state
        self._emit_lock = threading.RLock()   # callbacks and StopUpload
        self._profile_lock = threading.Lock()
        self._pending = None                  # (state, verifier, redirect) of a sign-in
        self._access = ""
        self._refresh = ""
        self._expires_at = 0
        self._code = ""
        self._verifier = ""
        self._reset_profile()
        self._job = None

    def _option(self, key, default, low, high):
        try:
            value = float(self._endpoints.get(key, default))
        except (TypeError, ValueError):
            return default
        if value != value:
            return default
        return min(max(value, low), high)

    def _endpoint(self, key):
        return self._endpoints.get(key, "").rstrip("/") if key != "watch" else self._endpoints.get(key, "")

    def _reset_profile(self):
        self._user_name = ""
        self._categories = []  # (id, name) of assignable categories
        self._space_free = None
        self._hd = 1
        self._sd = 1
        self._profile_state = "none"  # none, loaded, tried

    def _scrub(self, text):
        for secret in (self._access, self._refresh, self._app_secret, self._code, self._verifier):
            if secret and len(secret) >= 4:
                text = text.replace(secret, "[hidden]")
        return text

    def _fail(self, text):
        self._last_error = _text(self._scrub(text))

    # -- HTTP ------------------------------------------------------------
    def _user_agent(self):
        return "Razodev-pysocialnetwork/1.0" + ((" (" + self._brand + ")") if self._brand else "")

    def _http(self, what, method, url, headers=(), body=b"", cancel=None, **kw):
        """One exchange; transport failures become Transient."""
        headers = list(headers) + [("User-Agent", self._user_agent())]
        try:
            return sharehttp.request(method, url, headers, body, timeout=self.timeout, cancel=cancel, **kw)
        except (sharehttp.AddressError, sharehttp.ProtocolError) as e:
            raise Failed("%s: %s" % (what, e))
        except HttpError as e:
            raise Transient("%s: %s" % (what, e))

    def _bearer(self):
        with self._lock:
            return [("Authorization", "Bearer " + self._access)]

    # -- sign-in -----------------------------------------------------------
    def GetLoginURL(self):
        return self._guard("", self._login_url)

    def _login_url(self):
        self._last_error = ""
        if not self._app_key:
            self._fail("No application key is set for %s." % self.title)
            return ""
        if not self._redirect or not sharehttp.is_web_link(self._redirect):
            self._fail("No valid redirect address is set for %s." % self.title)
            return ""
        auth = self._endpoints.get("auth", "")
        try:
            sharehttp.check_url(auth)
        except HttpError as e:
            self._fail("The %s sign-in address cannot be used: %s" % (self.title, e))
            return ""
        state = _token_urlsafe(24)
        verifier = _token_urlsafe(64)
        challenge = _b64url(_sha256(verifier.encode("ascii")).digest())
        params = [
            ("client_id", self._app_key),
            ("redirect_uri", self._redirect),
            ("response_type", "code"),
            ("scope", _SCOPES[self.name]),
            ("state", state),
            ("code_challenge", challenge),
            ("code_challenge_method", "S256"),
        ]
        if self.name == "youtube":
            params += [("access_type", "offline"), ("prompt", "consent")]
        with self._lock:
            self._pending = (state, verifier, self._redirect)
        return auth + ("&" if "?" in auth else "?") + urllib.parse.urlencode(params)

    @staticmethod
    def _same_page(a, b):
        try:
            pa, pb = urllib.parse.urlsplit(a), urllib.parse.urlsplit(b)
            ports = {"http": 80, "https": 443}
            return (pa.scheme.lower() == pb.scheme.lower()
                    and (pa.hostname or "").lower() == (pb.hostname or "").lower()
                    and (pa.port or ports.get(pa.scheme.lower())) == (pb.port or ports.get(pb.scheme.lower()))
                    and (pa.path or "/") == (pb.path or "/"))
        except ValueError:
            return False

    def VerifyRedirectURL(self, url):
        return self._guard(2, self._verify, url)

    def _verify(self, url):
        if not isinstance(url, str) or not self._redirect or not self._same_page(url, self._redirect):
            return 1
        query = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(url).query, keep_blank_values=True))
        with self._lock:
            pending = self._pending
            if pending is not None:
                # Anyone can send the redirect address a request: one without
                # this sign-in's state is not its answer, and the sign-in goes
                # on waiting for the real one.
                import secrets  # (not needed before: see _token_urlsafe)
                given = query.get("state", "").encode("utf-8", "replace")
                if not secrets.compare_digest(given, pending[0].encode("utf-8")):
                    return 1
                self._pending = None
        self._last_error = ""
        if pending is None:
            self._fail("No sign-in to %s is in progress; please start signing in again." % self.title)
            return 2
        state, verifier, redirect = pending
        if "error" in query:
            reason = _clean(query.get("error_description") or query.get("error_reason") or "")
            self._fail("Signing in to %s was refused: %s%s" % (self.title, _clean(query["error"], 80),
                                                              (" (" + reason + ")") if reason else ""))
            return 2
        code = query.get("code", "")
        if not code:
            self._fail("The %s sign-in answer holds no authorization code." % self.title)
            return 2
        self._code, self._verifier = code, verifier
        try:
            tokens = self._exchange_code(code, verifier, redirect)
            with self._lock:
                self._access, self._refresh, self._expires_at = tokens
                self._reset_profile()
            self._load_profile(None)
        except (ShareError, Cancelled) as e:
            self._fail("Signing in to %s failed: %s" % (self.title, getattr(e, "text", "stopped")))
            with self._lock:
                self._access, self._refresh, self._expires_at = "", "", 0
                self._reset_profile()
            return 2
        finally:
            self._code, self._verifier = "", ""
        self._last_error = ""
        return 0

    def _token_answer(self, what, response):
        """Parses a token endpoint's answer: (access, refresh, expires_at)."""
        if response.status in (400, 401, 403):
            detail = _service_message(response.body)
            raise Failed("%s: the service refused (HTTP %d%s)" % (what, response.status,
                                                                  (", " + detail) if detail else ""))
        _classify(what, response, ok=(200,))
        data = _json(what, response)
        if not isinstance(data, dict):
            raise Failed("%s: the service's answer has an unexpected shape" % what)
        access = _token_text(what, data.get("access_token"), 2048)
        token_type = data.get("token_type", "bearer")
        if not isinstance(token_type, str) or token_type.lower() != "bearer":
            raise Failed("%s: the service's answer has an unexpected shape (token_type)" % what)
        refresh = data.get("refresh_token", "")
        refresh = _token_text(what, refresh, 1024) if refresh else ""
        lifetime = data.get("expires_in")
        expires_at = 0
        if lifetime is not None:
            if isinstance(lifetime, str) and lifetime.isdigit():
                lifetime = int(lifetime)
            if isinstance(lifetime, bool) or not isinstance(lifetime, (int, float)) or lifetime <= 0:
                raise Failed("%s: the service's answer has an unexpected shape (expires_in)" % what)
            expires_at = int(time.time() + lifetime)
        return access, refresh, expires_at, data

    def Logout(self):
        with self._lock:
            self._access, self._refresh, self._expires_at = "", "", 0
            self._pending = None
            self._reset_profile()
        self._last_error = ""

    # -- the token record ------------------------------------------------------
    def GetAccessToken(self):
        with self._lock:
            expired = self._expires_at and self._expires_at <= time.time() and not (self.renews and self._refresh)
            if not self._access or expired:
                return "error"
            return json.dumps({"access_token": self._access, "refresh_token": self._refresh,
                               "expires_at": self._expires_at})

    def SetAccessToken(self, text):
        return self._guard(0, self._set_token, text)

    def _set_token(self, text):
        self._last_error = ""
        try:
            record = _loads(text) if isinstance(text, str) else None
        except ValueError:
            record = None
        ok = isinstance(record, dict)
        if ok:
            access, refresh, expires_at = (record.get("access_token"), record.get("refresh_token", ""),
                                           record.get("expires_at", 0))
            try:
                _token_text("", access, 2048)
                if refresh:
                    _token_text("", refresh, 1024)
            except Failed:
                ok = False
            if refresh is None:
                refresh = ""
            if not isinstance(refresh, str) or isinstance(expires_at, bool) or not isinstance(expires_at, (int, float)):
                ok = False
            elif not 0 <= expires_at < 10 ** 11:  # also NaN
                ok = False
        if ok and expires_at and expires_at <= time.time() + EXPIRY_MARGIN and not (refresh and self.renews):
            self._fail("The saved %s sign-in has expired; please sign in again." % self.title)
            ok = False
        elif not ok:
            self._fail("The saved %s sign-in is not readable; please sign in again." % self.title)
        if not ok:  # a refused record signs out
            with self._lock:
                self._access, self._refresh, self._expires_at = "", "", 0
                self._reset_profile()
            return 0
        with self._lock:
            self._access, self._refresh, self._expires_at = access, refresh, int(expires_at)
            self._pending = None
            self._reset_profile()
        return 1

    renews = False  # the service hands out refresh tokens

    def _can_refresh(self):
        with self._lock:
            return self.renews and bool(self._refresh)

    def _renew(self, cancel):
        """Renews the access token; raises Expired when that is not possible."""
        raise Expired("The %s authorization has expired; please sign in again." % self.title)

    def _fresh(self, cancel):
        """Renews an access token that has expired or is about to."""
        with self._lock:
            expiring = self._expires_at and self._expires_at <= time.time() + EXPIRY_MARGIN
        if expiring:
            self._renew(cancel)

    # -- account details ---------------------------------------------------------
    def _load_profile(self, cancel):
        raise NotImplementedError

    def _lazy_profile(self):
        with self._profile_lock:
            with self._lock:
                if not self._access or self._profile_state != "none":
                    return
                self._profile_state = "tried"
            # The whole fetch (renewal and reading) takes one step's time at most.
            cancel = threading.Event()
            timer = threading.Timer(self.timeout, cancel.set)
            timer.daemon = True
            timer.start()
            try:
                self._fresh(cancel)
                self._load_profile(cancel)
            except (ShareError, Cancelled):
                pass
            finally:
                timer.cancel()

    def GetUserName(self):
        self._guard(None, self._lazy_profile)
        return self._user_name

    def GetVideoCategories(self):
        self._guard(None, self._lazy_profile)
        return "|".join(name.replace("|", "/") for _, name in self._categories)

    def GetVideoHD(self):
        self._guard(None, self._lazy_profile)
        return int(self._hd)

    def GetVideoSD(self):
        self._guard(None, self._lazy_profile)
        return int(self._sd)

    def GetLimitSpace(self):
        self._guard(None, self._lazy_profile)
        if self.name in _SIZE_LIMITS_MIB:
            return _SIZE_LIMITS_MIB[self.name]
        if self._space_free is None:
            return 0
        return min(self._space_free // _MIB, _INT32_MAX)

    # -- uploads ---------------------------------------------------------------
    def StartUpload(self, path, title, description, privacy, tags, category):
        args = [a if isinstance(a, str) else "" for a in (path, title, description, privacy, tags, category)]
        self.StopUpload()
        job = _Job(args)
        self._job = job
        try:
            job.thread = threading.Thread(target=self._run, args=(job,), name="pysocialnetwork-upload",
                                          daemon=True)
            job.thread.start()
        except Exception as e:
            job.thread = None
            self._emit(job, 3, "The %s upload could not be started (%s)." % (self.title, type(e).__name__))

    def StopUpload(self):
        job = self._job
        if job is None:
            return
        job.cancel.set()
        with self._emit_lock:
            job.silenced = True
        if job.thread is not None and job.thread is not threading.current_thread():
            job.thread.join(STOP_WAIT)

    def _emit(self, job, code, text):
        with self._emit_lock:
            if job.silenced:
                return
            if code != 1:
                job.silenced = True  # one outcome per upload
            callback, user = self._callback, self._user
            if callback is None:
                return
            try:
                callback(user, code, _text(text))
            except Exception:
                pass

    def _run(self, job):
        try:
            job.source = _Source(job.path)
            if not self._access:
                raise Expired("Not signed in to %s; please sign in." % self.title)
            progress = _Progress(lambda code, text: self._emit(job, code, text), job.source.size)
            link = self._upload(job, progress)
            job.source.check()
            if not sharehttp.is_web_link(link):
                raise Failed("The %s upload finished, but the service gave no usable link to the video." % self.title)
            progress.finish()
            with self._lock:
                if self._profile_state == "loaded":
                    self._profile_state = "none"  # the quota has changed
            self._emit(job, 2, link)
        except Cancelled:
            pass
        except Expired as e:
            self._emit(job, 4, self._scrub(e.text))
        except Unauthorized as e:
            self._emit(job, 4, self._scrub(e.text))
        except ShareError as e:
            self._emit(job, 3, self._scrub(e.text))
        except Exception as e:
            self._emit(job, 3, self._scrub("The %s upload failed: internal error (%s: %s)" % (
                self.title, type(e).__name__, _clean(str(e), 200))))
        finally:
            if job.source is not None:
                job.source.close()

    def _step(self, job, fn):
        """Runs fn() once. True when it went through; False after a failure
        that another round may get past: a 401 (the token is renewed where
        that is possible) or a transient failure (counted against the
        upload's tries). Other failures raise."""
        try:
            fn()
            return True
        except Unauthorized as e:
            if job.refreshes >= 3 or not self._can_refresh():
                raise Expired("The %s authorization has expired; please sign in again (%s)." % (self.title, e.text))
        except Transient as e:
            job.retry(self, e)
            return False
        try:
            self._renew(job.cancel)
            job.refreshes += 1
        except Transient as e:
            job.retry(self, e)
        return False

    def _until_done(self, job, fn):
        while not self._step(job, fn):
            pass

    def _upload(self, job, progress):
        raise NotImplementedError


# ---------------------------------------------------------------------------


class _YouTube(_Service):
    renews = True

    def _exchange_code(self, code, verifier, redirect):
        what = "the token exchange"
        response = self._http(what, "POST", self._endpoint("token"),
                              [("Content-Type", "application/x-www-form-urlencoded")],
                              urllib.parse.urlencode([("client_id", self._app_key),
                                                      ("client_secret", self._app_secret),
                                                      ("code", code), ("code_verifier", verifier),
                                                      ("grant_type", "authorization_code"),
                                                      ("redirect_uri", redirect)]).encode("ascii"))
        access, refresh, expires_at, _ = self._token_answer(what, response)
        return access, refresh, expires_at

    def _renew(self, cancel):
        what = "Renewing the YouTube authorization"
        with self._lock:
            refresh = self._refresh
        if not refresh:
            raise Expired("The YouTube authorization has expired; please sign in again.")
        response = self._http(what, "POST", self._endpoint("token"),
                              [("Content-Type", "application/x-www-form-urlencoded")],
                              urllib.parse.urlencode([("client_id", self._app_key),
                                                      ("client_secret", self._app_secret),
                                                      ("refresh_token", refresh),
                                                      ("grant_type", "refresh_token")]).encode("ascii"),
                              cancel=cancel)
        if response.status in (400, 401, 403):
            detail = _service_message(response.body)
            raise Expired("The YouTube authorization has expired and could not be renewed (HTTP %d%s); "
                          "please sign in again." % (response.status, (", " + detail) if detail else ""))
        access, new_refresh, expires_at, _ = self._token_answer(what, response)
        with self._lock:
            self._access, self._expires_at = access, expires_at
            if new_refresh:
                self._refresh = new_refresh

    def _load_profile(self, cancel):
        what = "Reading the YouTube channel"
        api = self._endpoint("api")
        response = self._http(what, "GET", api + "/channels?part=snippet&mine=true", self._bearer(), cancel=cancel)
        _classify(what, response, ok=(200,))
        data = _json(what, response)
        items = _field(what, data, "items", kind=list)
        if not items:
            raise Failed("%s: this Google account has no YouTube channel" % what)
        name = _field(what, items, 0, "snippet", "title")
        categories = self._fetch_categories(cancel)
        with self._lock:
            self._user_name = _clean(name, 99)
            self._categories = categories
            self._profile_state = "loaded"

    def _fetch_categories(self, cancel):
        what = "Reading the YouTube categories"
        response = self._http(what, "GET", self._endpoint("api") + "/videoCategories?part=snippet&regionCode=US",
                              self._bearer(), cancel=cancel)
        _classify(what, response, ok=(200,))
        data = _json(what, response)
        result = []
        for item in _field(what, data, "items", kind=list):
            category_id = _field(what, item, "id")
            title = _field(what, item, "snippet", "title")
            if _field(what, item, "snippet", "assignable", kind=bool, required=False, default=False):
                result.append((category_id, _clean(title, 60)))
        return result

    def _category_id(self, job):
        wanted = job.category.strip()
        if not self._categories and wanted:
            try:
                categories = self._fetch_categories(job.cancel)
                with self._lock:
                    self._categories = categories
            except (Failed, Transient, Unauthorized):
                pass
        for category_id, name in self._categories:
            if name == wanted or category_id == wanted:
                return category_id
        return DEFAULT_CATEGORY

    def _upload(self, job, progress):
        source = job.source
        total = source.size
        privacy = job.privacy.strip().lower()
        if privacy not in ("public", "private", "unlisted"):
            privacy = "private"
        self._until_done(job, lambda: self._fresh(job.cancel))
        metadata = {
            "snippet": {"title": job.title.strip() or _text(os.path.splitext(os.path.basename(job.path))[0]),
                        "description": job.description, "tags": _tags(job.tags),
                        "categoryId": self._category_id(job)},
            "status": {"privacyStatus": privacy},
        }
        body = json.dumps(metadata, ensure_ascii=False).encode("utf-8")

        def begin():
            what = "Starting the YouTube upload"
            response = self._http(what, "POST", self._endpoint("upload") + "?uploadType=resumable&part=snippet,status",
                                  self._bearer() + [("Content-Type", "application/json; charset=UTF-8"),
                                                    ("X-Upload-Content-Length", str(total)),
                                                    ("X-Upload-Content-Type", "video/*")],
                                  body, cancel=job.cancel)
            _classify(what, response, ok=(200, 201))
            location = response.header("location")
            try:
                sharehttp.check_url(location)
            except HttpError as e:
                raise Failed("%s: the service gave no usable upload address (%s)" % (what, e))
            return location

        started = []
        self._until_done(job, lambda: started.append(begin()))
        session = started[-1]
        state = {"offset": 0, "ask": False, "done": None}

        def parse_range(what, response):
            text = response.header("range")
            if not text:
                return 0
            if not text.startswith("bytes=0-") or not text[8:].isdigit():
                raise Failed("%s: the service's upload status is unreadable" % what)
            offset = int(text[8:]) + 1
            if offset > total:
                raise Failed("%s: the service claims more bytes than the file has" % what)
            return offset

        def finished(what, response):
            data = _json(what, response)
            return _safe_id(what, _field(what, data, "id"))

        def ask():
            what = "Asking YouTube how much of the upload arrived"
            response = self._http(what, "PUT", session, self._bearer() + [("Content-Range", "bytes */%d" % total)],
                                  b"", cancel=job.cancel)
            if response.status in (200, 201):
                state["done"] = finished(what, response)
                return
            if response.status in (404, 410):
                raise Failed("%s: the upload session has ended (HTTP %d)" % (what, response.status))
            _classify(what, response, ok=(308,))
            state["offset"] = parse_range(what, response)
            state["ask"] = False

        def send():
            what = "Uploading to YouTube"
            offset = state["offset"]
            headers = self._bearer() + [("Content-Type", "video/*")]
            if offset:
                headers.append(("Content-Range", "bytes %d-%d/%d" % (offset, total - 1, total)))
            state["ask"] = True  # after any failure, ask where to go on
            response = self._http(what, "PUT", session, headers, cancel=job.cancel, body_length=total - offset,
                                  body_pieces=source.pieces(offset, total, progress))
            if response.status in (200, 201):
                state["done"] = finished(what, response)
                return
            if response.status in (404, 410):
                raise Failed("%s: the upload session has ended (HTTP %d)" % (what, response.status))
            _classify(what, response, ok=(308,))
            new_offset = parse_range(what, response)
            if new_offset <= offset:
                raise Transient("%s: the service took none of the bytes" % what)
            state["offset"], state["ask"] = new_offset, False

        while state["done"] is None:
            self._step(job, ask if state["ask"] else send)
        return self._endpoints.get("watch", "") + state["done"]


class _Vimeo(_Service):
    _ACCEPT = ("Accept", "application/vnd.vimeo.*+json;version=3.4")

    def _exchange_code(self, code, verifier, redirect):
        what = "the token exchange"
        basic = base64.b64encode(("%s:%s" % (self._app_key, self._app_secret)).encode("utf-8")).decode("ascii")
        response = self._http(what, "POST", self._endpoint("token"),
                              [("Authorization", "Basic " + basic), self._ACCEPT,
                               ("Content-Type", "application/x-www-form-urlencoded")],
                              urllib.parse.urlencode([("grant_type", "authorization_code"), ("code", code),
                                                      ("redirect_uri", redirect),
                                                      ("code_verifier", verifier)]).encode("ascii"))
        access, refresh, expires_at, _ = self._token_answer(what, response)
        return access, refresh, expires_at

    def _load_profile(self, cancel):
        what = "Reading the Vimeo account"
        response = self._http(what, "GET", self._endpoint("api") + "/me", self._bearer() + [self._ACCEPT],
                              cancel=cancel)
        _classify(what, response, ok=(200,))
        data = _json(what, response)
        name = _field(what, data, "name")
        free = _field(what, data, "upload_quota", "space", "free", kind=int)
        hd = _field(what, data, "upload_quota", "quota", "hd", kind=bool, required=False, default=True)
        sd = _field(what, data, "upload_quota", "quota", "sd", kind=bool, required=False, default=True)
        with self._lock:
            self._user_name = _clean(name, 99)
            self._space_free = max(0, free)
            self._hd, self._sd = (1 if hd else 0), (1 if sd else 0)
            self._profile_state = "loaded"

    _PRIVACY = {"anyone": "anybody", "anybody": "anybody", "people i follow on vimeo": "contacts",
                "contacts": "contacts", "only me": "nobody", "nobody": "nobody"}

    def _upload(self, job, progress):
        source = job.source
        total = source.size
        api = self._endpoint("api")
        title = job.title.strip() or _text(os.path.splitext(os.path.basename(job.path))[0])
        body = json.dumps({"upload": {"approach": "tus", "size": str(total)}, "name": title,
                           "description": job.description,
                           "privacy": {"view": self._PRIVACY.get(job.privacy.strip().lower(), "nobody")}},
                          ensure_ascii=False).encode("utf-8")
        created = {}

        def create():
            what = "Starting the Vimeo upload"
            response = self._http(what, "POST", api + "/me/videos",
                                  self._bearer() + [self._ACCEPT, ("Content-Type", "application/json")],
                                  body, cancel=job.cancel)
            _classify(what, response, ok=(200, 201))
            data = _json(what, response)
            uri = _field(what, data, "uri")
            if not uri.startswith("/") or "?" in uri or "#" in uri:
                raise Failed("%s: the service's answer has an unexpected shape (uri)" % what)
            link = _field(what, data, "link")
            upload_link = _field(what, data, "upload", "upload_link")
            try:
                sharehttp.check_url(upload_link)
            except HttpError as e:
                raise Failed("%s: the service gave no usable upload address (%s)" % (what, e))
            created.update(uri=uri, link=link, upload_link=upload_link)

        self._until_done(job, create)
        upload_link = created["upload_link"]
        tus = [("Tus-Resumable", "1.0.0")]
        state = {"offset": 0, "ask": False}

        def offset_of(what, response):
            text = response.header("upload-offset")
            if not text.isdigit() or int(text) > total:
                raise Failed("%s: the service's upload offset is unreadable" % what)
            return int(text)

        def ask():
            what = "Asking Vimeo how much of the upload arrived"
            response = self._http(what, "HEAD", upload_link, tus, cancel=job.cancel)
            if response.status in (404, 410):
                raise Failed("%s: the upload has ended on the service (HTTP %d)" % (what, response.status))
            _classify(what, response, ok=(200, 204))
            state["offset"] = offset_of(what, response)
            state["ask"] = False

        def send():
            what = "Uploading to Vimeo"
            offset = state["offset"]
            state["ask"] = True
            response = self._http(what, "PATCH", upload_link,
                                  tus + [("Upload-Offset", str(offset)),
                                         ("Content-Type", "application/offset+octet-stream")],
                                  cancel=job.cancel, body_length=total - offset,
                                  body_pieces=source.pieces(offset, total, progress))
            if response.status == 409:
                raise Transient("%s: the service expected another offset" % what)
            if response.status in (404, 410):
                raise Failed("%s: the upload has ended on the service (HTTP %d)" % (what, response.status))
            _classify(what, response, ok=(200, 204))
            new_offset = offset_of(what, response)
            if new_offset <= offset:
                raise Transient("%s: the service took none of the bytes" % what)
            state["offset"], state["ask"] = new_offset, False

        while state["offset"] < total:
            self._step(job, ask if state["ask"] else send)

        tags = _tags(job.tags)
        if tags:
            def tag():
                what = "The video was uploaded to Vimeo, but setting its tags failed"
                response = self._http(what, "PUT", api + created["uri"] + "/tags",
                                      self._bearer() + [self._ACCEPT, ("Content-Type", "application/json")],
                                      json.dumps([{"name": t} for t in tags], ensure_ascii=False).encode("utf-8"),
                                      cancel=job.cancel)
                _classify(what, response, ok=(200, 201, 204))
                if response.status != 204:
                    data = _json(what, response)
                    if isinstance(data, dict):
                        data = data.get("data")
                    if not isinstance(data, list):
                        raise Failed("%s: the service's answer has an unexpected shape" % what)

            self._until_done(job, tag)
        return created["link"]


class _Facebook(_Service):
    def _exchange_code(self, code, verifier, redirect):
        what = "the token exchange"
        token = self._endpoint("token") or (self._endpoint("graph") + "/oauth/access_token")
        query = urllib.parse.urlencode([("client_id", self._app_key), ("redirect_uri", redirect),
                                        ("client_secret", self._app_secret), ("code", code),
                                        ("code_verifier", verifier)])
        response = self._http(what, "GET", token + ("&" if "?" in token else "?") + query)
        access, refresh, expires_at, _ = self._token_answer(what, response)
        return access, "", expires_at

    def _load_profile(self, cancel):
        what = "Reading the Facebook account"
        response = self._http(what, "GET", self._endpoint("graph") + "/me?fields=name", self._bearer(),
                              cancel=cancel)
        _classify(what, response, ok=(200,))
        name = _field(what, _json(what, response), "name")
        with self._lock:
            self._user_name = _clean(name, 99)
            self._profile_state = "loaded"

    @staticmethod
    def _graph_error(response):
        """(code, error_data) of a Graph error answer."""
        try:
            data = _loads(response.body)
            error = data.get("error") if isinstance(data, dict) else None
        except ValueError:
            error = None
        if not isinstance(error, dict):
            return None, None
        return error.get("code"), error.get("error_data")

    def _check(self, what, response):
        code, _ = self._graph_error(response)
        if response.status != 200 and code == 190:  # OAuthException: the token is no longer valid
            raise Unauthorized("%s: the service answered HTTP %d (%s)" % (what, response.status,
                                                                        _service_message(response.body)))
        _classify(what, response, ok=(200,))
        data = _json(what, response)
        if not isinstance(data, dict):
            raise Failed("%s: the service's answer has an unexpected shape" % what)
        return data

    def _offsets(self, what, data, total):
        start = _field(what, data, "start_offset", kind=int)
        end = _field(what, data, "end_offset", kind=int)
        if not 0 <= start <= end <= total:
            raise Failed("%s: the service's answer has unusable offsets" % what)
        return start, end

    def _upload(self, job, progress):
        source = job.source
        total = source.size
        video = self._endpoint("video") + "/me/videos"
        form = [("Content-Type", "application/x-www-form-urlencoded")]
        session = {}

        def token():
            with self._lock:
                return self._access

        def begin():
            what = "Starting the Facebook upload"
            response = self._http(what, "POST", video, form,
                                  urllib.parse.urlencode([("upload_phase", "start"), ("file_size", str(total)),
                                                          ("access_token", token())]).encode("ascii"),
                                  cancel=job.cancel)
            data = self._check(what, response)
            session["video"] = _safe_id(what, str(_field(what, data, "video_id", kind=(str, int))))
            session["id"] = _safe_id(what, str(_field(what, data, "upload_session_id", kind=(str, int))))
            session["start"], session["end"] = self._offsets(what, data, total)

        self._until_done(job, begin)
        boundary = "----pysocialnetwork" + os.urandom(12).hex()

        def transfer():
            what = "Uploading to Facebook"
            start, end = session["start"], session["end"]
            head = b""
            for name, value in (("access_token", token()), ("upload_phase", "transfer"),
                                ("upload_session_id", session["id"]), ("start_offset", str(start))):
                head += ("--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n%s\r\n" % (
                    boundary, name, value)).encode("utf-8")
            head += ("--%s\r\nContent-Disposition: form-data; name=\"video_file_chunk\"; filename=\"chunk\"\r\n"
                     "Content-Type: application/octet-stream\r\n\r\n" % boundary).encode("ascii")
            tail = ("\r\n--%s--\r\n" % boundary).encode("ascii")

            def pieces():
                yield head
                for piece in source.pieces(start, end, progress):
                    yield piece
                yield tail

            response = self._http(what, "POST", video, [("Content-Type", "multipart/form-data; boundary=" + boundary)],
                                  cancel=job.cancel, body_length=len(head) + (end - start) + len(tail),
                                  body_pieces=pieces())
            if response.status != 200:
                code, error_data = self._graph_error(response)
                if isinstance(error_data, dict) and code != 190:
                    # The service says where to go on (the chunk may have been stored before).
                    new_start, new_end = self._offsets(what, error_data, total)
                    session["start"], session["end"] = new_start, new_end
                    raise Transient("%s: the service answered HTTP %d (%s)" % (what, response.status,
                                                                              _service_message(response.body)))
            data = self._check(what, response)
            new_start, new_end = self._offsets(what, data, total)
            session["start"], session["end"] = new_start, new_end
            if new_start <= start:
                raise Transient("%s: the service took none of the bytes" % what)

        while session["start"] < session["end"]:
            self._step(job, transfer)
        if session["start"] != total:
            raise Failed("The Facebook upload ended before the whole file was sent.")

        def finish():
            what = "Finishing the Facebook upload"
            title = job.title.strip() or _text(os.path.splitext(os.path.basename(job.path))[0])
            source.check()
            response = self._http(what, "POST", video, form,
                                  urllib.parse.urlencode([("upload_phase", "finish"),
                                                          ("upload_session_id", session["id"]),
                                                          ("title", title), ("description", job.description),
                                                          ("access_token", token())]).encode("utf-8"),
                                  cancel=job.cancel)
            data = self._check(what, response)
            if _field(what, data, "success", kind=bool) is not True:
                raise Failed("%s: the service did not accept the video" % what)

        self._until_done(job, finish)
        return self._endpoints.get("watch", "") + session["video"]


_CLASSES = {"youtube": _YouTube, "vimeo": _Vimeo, "facebook": _Facebook}


def CreateAuInstance(name):
    """The object serving one service ("facebook", "youtube", "vimeo",
    "flickr", "instagram")."""
    key = name.lower() if isinstance(name, str) else ""
    cls = _CLASSES.get(key)
    if cls is None:
        return _Unsupported(key)
    return cls(key)
