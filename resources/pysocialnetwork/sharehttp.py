"""A small, bounded HTTP/1.1 client for the sharing services.

Every exchange is bounded: connecting and waiting for the answer each have a
deadline (a trickling server cannot stretch a step past it), the body being
sent must make progress within the time-out, answers are capped in size and
in header lines, and a cancel event stops any wait within a fraction of a
second. Plain http is only spoken to the loopback host; everything else must
be https with the system's certificate checks.

Error texts never carry a query string (codes and tokens travel there).
"""

import errno
import os
import time
import urllib.parse

# The network modules come with the first exchange: the script's start-up
# (the sign-in address, a stored token) needs none of them, and ssl is the
# largest import of all.
select = socket = ssl = None


def _load_network_modules():
    global select, socket, ssl
    if ssl is None:
        import select as select_module
        import socket as socket_module
        import ssl as ssl_module
        select, socket = select_module, socket_module
        ssl = ssl_module  # last: the others are there once it is

MAX_HEADER_LINES = 100
MAX_HEADER_LINE = 16 * 1024
MAX_JSON_BODY = 1024 * 1024
SLICE = 0.2  # longest single wait, so that a cancel is seen quickly
SEND_PIECE = 256 * 1024
LOOPBACK_HOSTS = ("127.0.0.1", "::1", "localhost")


class HttpError(Exception):
    """A transport or protocol failure; the text says what went wrong."""


class AddressError(HttpError):
    """An address that may not be used (not http(s), or plain http to
    another computer)."""


class ProtocolError(HttpError):
    """An answer that breaks the rules (not HTTP, too large, too many
    headers): asking again would not help."""


class Cancelled(Exception):
    """The exchange was stopped by its cancel event."""


class Response(object):
    def __init__(self, status, reason, headers, body):
        self.status = status
        self.reason = reason
        self.headers = headers  # lower-case name -> value (last one wins)
        self.body = body

    def header(self, name, default=""):
        return self.headers.get(name.lower(), default)


def describe(url):
    """scheme://host/path of a URL, for messages (no query, no user info)."""
    try:
        parts = urllib.parse.urlsplit(url)
        host = parts.hostname or ""
        if ":" in host:
            host = "[" + host + "]"
        if parts.port:
            host += ":%d" % parts.port
        return "%s://%s%s" % (parts.scheme, host, parts.path)
    except ValueError:
        return "(an unreadable address)"


def check_url(url):
    """Returns (scheme, host, port, target) of an address we may talk to, or
    raises HttpError saying why not."""
    if not isinstance(url, str) or not url:
        raise AddressError("no address was given")
    try:
        parts = urllib.parse.urlsplit(url)
        port = parts.port
    except ValueError:
        raise AddressError("the address %s is not valid" % describe(url))
    scheme = parts.scheme.lower()
    host = parts.hostname or ""
    if scheme not in ("http", "https"):
        raise AddressError("the address %s is neither http nor https" % describe(url))
    if not host:
        raise AddressError("the address %s has no host" % describe(url))
    if any(c in url for c in "\r\n\0 "):
        raise AddressError("the address %s holds characters an address may not hold" % describe(url))
    if scheme == "http" and host.lower() not in LOOPBACK_HOSTS:
        raise AddressError("refusing plain http to %s: only https is used outside this computer" % host)
    if port is None:
        port = 443 if scheme == "https" else 80
    target = parts.path or "/"
    if parts.query:
        target += "?" + parts.query
    return scheme, host, port, target


def is_web_link(text):
    """True for an http(s) address with a host."""
    if not isinstance(text, str) or not text:
        return False
    try:
        parts = urllib.parse.urlsplit(text)
    except ValueError:
        return False
    return parts.scheme.lower() in ("http", "https") and bool(parts.hostname) and not any(
        c in text for c in "\r\n\0 ")


class _Deadline(object):
    def __init__(self, seconds):
        self.end = time.monotonic() + seconds

    def left(self):
        return self.end - time.monotonic()


class Connection(object):
    """One request on one connection (Connection: close)."""

    def __init__(self, url, timeout, cancel=None):
        self.scheme, self.host, self.port, self.target = check_url(url)
        _load_network_modules()
        self.url = url
        self.timeout = float(timeout)
        self.cancel = cancel
        self.sock = None

    # -- waiting ---------------------------------------------------------
    def _check_cancel(self):
        if self.cancel is not None and self.cancel.is_set():
            raise Cancelled()

    def _wait(self, deadline, what):
        """One slice of waiting: returns the time-out for the next socket
        call, or raises when the deadline has passed."""
        self._check_cancel()
        left = deadline.left()
        if left <= 0:
            raise HttpError("%s timed out after %g s (%s)" % (what, self.timeout, describe(self.url)))
        return min(SLICE, left)

    # -- connecting ------------------------------------------------------
    def _connect(self):
        deadline = _Deadline(self.timeout)
        try:
            infos = socket.getaddrinfo(self.host, self.port, 0, socket.SOCK_STREAM)
        except (socket.gaierror, UnicodeError) as e:
            raise HttpError("cannot find the host %s (%s)" % (self.host, getattr(e, "strerror", None) or e))
        last = None
        for family, kind, proto, _, address in infos:
            sock = socket.socket(family, kind, proto)
            try:
                sock.setblocking(False)
                err = sock.connect_ex(address)
                if err not in (0, errno.EINPROGRESS, errno.EWOULDBLOCK):
                    raise OSError(err, os.strerror(err))
                poller = select.poll()  # (select() cannot watch descriptors past 1023)
                poller.register(sock, select.POLLOUT)
                while not poller.poll(int(self._wait(deadline, "connecting") * 1000) + 1):
                    pass
                err = sock.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR)
                if err:
                    raise OSError(err, os.strerror(err))
                sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                sock.settimeout(SLICE)
                if self.scheme == "https":
                    context = ssl.create_default_context()
                    sock = context.wrap_socket(sock, server_hostname=self.host,
                                               do_handshake_on_connect=False)
                    while True:
                        try:
                            sock.settimeout(self._wait(deadline, "the secure handshake"))
                            sock.do_handshake()
                            break
                        except socket.timeout:
                            continue
                self.sock = sock
                return
            except (Cancelled, HttpError):
                sock.close()
                raise
            except ssl.SSLCertVerificationError as e:
                sock.close()
                raise ProtocolError("the certificate of %s was not accepted (%s)" % (self.host, e.verify_message))
            except (OSError, ssl.SSLError) as e:
                sock.close()
                last = e
        raise HttpError("cannot connect to %s (%s)" % (describe(self.url), _reason(last)))

    def close(self):
        if self.sock is not None:
            try:
                self.sock.close()
            except OSError:
                pass
            self.sock = None

    # -- sending ---------------------------------------------------------
    def _send(self, data, what):
        """Sends data; every piece of SEND_PIECE bytes must go within the
        time-out (a peer that takes the bytes one by one is cut off)."""
        view = memoryview(data)
        while len(view):
            deadline = _Deadline(self.timeout)
            piece = view[:SEND_PIECE]
            while len(piece):
                try:
                    self.sock.settimeout(self._wait(deadline, what))
                    n = self.sock.send(piece)
                except socket.timeout:
                    continue
                except ssl.SSLWantWriteError:
                    continue
                except (OSError, ssl.SSLError) as e:
                    raise HttpError("the connection to %s broke while %s (%s)" % (self.host, what, _reason(e)))
                if n == 0:
                    raise HttpError("the connection to %s closed while %s" % (self.host, what))
                piece = piece[n:]
            view = view[SEND_PIECE:]

    # -- receiving -------------------------------------------------------
    def _recv(self, deadline, what):
        while True:
            try:
                self.sock.settimeout(self._wait(deadline, what))
                return self.sock.recv(256 * 1024)
            except socket.timeout:
                continue
            except ssl.SSLWantReadError:
                continue
            except (OSError, ssl.SSLError) as e:
                raise HttpError("the connection to %s broke while %s (%s)" % (self.host, what, _reason(e)))

    def _read_head(self, buffer, deadline):
        """Reads the status line and headers; returns (status, reason,
        headers, rest of the buffer)."""
        while True:
            end = buffer.find(b"\r\n\r\n")
            if end >= 0:
                break
            if len(buffer) > MAX_HEADER_LINES * MAX_HEADER_LINE:
                raise ProtocolError("the answer of %s has headers that are too long" % describe(self.url))
            data = self._recv(deadline, "waiting for the answer")
            if not data:
                if not buffer:
                    raise HttpError("%s closed the connection without answering" % describe(self.url))
                raise HttpError("%s closed the connection in the middle of its answer" % describe(self.url))
            buffer += data
        head, rest = bytes(buffer[:end]), bytearray(buffer[end + 4:])
        lines = head.split(b"\r\n")
        status_line = lines[0].decode("latin-1")
        parts = status_line.split(" ", 2)
        if len(parts) < 2 or not parts[0].startswith("HTTP/1.") or not parts[1].isdigit() or len(parts[1]) != 3:
            raise ProtocolError("%s did not answer in HTTP" % describe(self.url))
        if len(lines) - 1 > MAX_HEADER_LINES:
            raise ProtocolError("the answer of %s has too many headers (more than %d)" % (describe(self.url),
                                                                                      MAX_HEADER_LINES))
        headers = {}
        for line in lines[1:]:
            if len(line) > MAX_HEADER_LINE:
                raise ProtocolError("the answer of %s has a header line that is too long" % describe(self.url))
            name, sep, value = line.partition(b":")
            if not sep:
                raise ProtocolError("the answer of %s has a malformed header line" % describe(self.url))
            headers[name.strip().decode("latin-1").lower()] = value.strip().decode("latin-1")
        return int(parts[1]), (parts[2] if len(parts) > 2 else ""), headers, rest

    def _read_body(self, method, status, headers, buffer, deadline, limit):
        if method == "HEAD" or status in (204, 304) or 100 <= status < 200:
            return b""
        too_large = "the answer of %s is too large (more than %d bytes)" % (describe(self.url), limit)
        if "chunked" in headers.get("transfer-encoding", "").lower():
            body = bytearray()
            while True:
                while b"\r\n" not in buffer:
                    if len(buffer) > MAX_HEADER_LINE:
                        raise ProtocolError("the answer of %s is not readable" % describe(self.url))
                    data = self._recv(deadline, "reading the answer")
                    if not data:
                        raise HttpError("%s closed the connection in the middle of its answer" % describe(self.url))
                    buffer += data
                line, _, rest = bytes(buffer).partition(b"\r\n")
                try:
                    size = int(line.split(b";")[0].strip(), 16)
                except ValueError:
                    raise ProtocolError("the answer of %s is not readable" % describe(self.url))
                if size < 0 or len(body) + size > limit:
                    raise ProtocolError(too_large)
                buffer = bytearray(rest)
                while len(buffer) < size + 2:
                    data = self._recv(deadline, "reading the answer")
                    if not data:
                        raise HttpError("%s closed the connection in the middle of its answer" % describe(self.url))
                    buffer += data
                if size == 0:
                    return bytes(body)
                body += buffer[:size]
                buffer = buffer[size + 2:]
        length = headers.get("content-length")
        if length is not None:
            if not length.isdigit():
                raise ProtocolError("the answer of %s has an unreadable length" % describe(self.url))
            length = int(length)
            if length > limit:
                raise ProtocolError(too_large)
            while len(buffer) < length:
                data = self._recv(deadline, "reading the answer")
                if not data:
                    raise HttpError("%s closed the connection in the middle of its answer" % describe(self.url))
                buffer += data
            return bytes(buffer[:length])
        while True:  # the body ends with the connection
            if len(buffer) > limit:
                raise ProtocolError(too_large)
            data = self._recv(deadline, "reading the answer")
            if not data:
                return bytes(buffer)
            buffer += data

    def exchange(self, method, headers, body=b"", body_length=None, body_pieces=None, limit=MAX_JSON_BODY):
        """Sends one request and reads its answer. The body is either bytes,
        or body_pieces (an iterable of bytes) of body_length bytes in all."""
        self._check_cancel()
        self._connect()
        try:
            if body_pieces is None:
                body_length = len(body)
            lines = ["%s %s HTTP/1.1" % (method, self.target)]
            host = self.host if ":" not in self.host else "[" + self.host + "]"
            default_port = 443 if self.scheme == "https" else 80
            lines.append("Host: " + (host if self.port == default_port else "%s:%d" % (host, self.port)))
            lines.append("Connection: close")
            lines.append("Accept-Encoding: identity")
            if body_length or method in ("POST", "PUT", "PATCH"):
                lines.append("Content-Length: %d" % body_length)
            for name, value in headers:
                if any(c in str(value) for c in "\r\n\0"):
                    raise HttpError("a header of the request holds a line break")
                lines.append("%s: %s" % (name, value))
            head = ("\r\n".join(lines) + "\r\n\r\n").encode("utf-8")
            send_error = None
            try:
                if body_pieces is None:
                    self._send(head + body, "sending the request")
                else:
                    self._send(head, "sending the request")
                    sent = 0
                    for piece in body_pieces:
                        self._send(piece, "sending the file")
                        sent += len(piece)
                    if sent != body_length:
                        raise HttpError("the request's body was not the announced length")
            except HttpError as e:
                if "broke" not in str(e) and "closed" not in str(e):
                    raise
                send_error = e  # the server may have answered before closing
            deadline = _Deadline(self.timeout if send_error is None else min(self.timeout, 2.0))
            try:
                rest = bytearray()
                while True:  # interim answers (100 Continue) come before the real one
                    status, reason, answer_headers, rest = self._read_head(rest, deadline)
                    if not 100 <= status < 200:
                        break
                answer = self._read_body(method, status, answer_headers, rest, deadline, limit)
            except HttpError:
                if send_error is not None:
                    raise send_error
                raise
            return Response(status, reason, answer_headers, answer)
        finally:
            self.close()


def _reason(error):
    if error is None:
        return "no address"
    if isinstance(error, OSError) and error.strerror:
        return error.strerror
    return str(error) or type(error).__name__


def request(method, url, headers=(), body=b"", timeout=30.0, cancel=None, limit=MAX_JSON_BODY,
            body_length=None, body_pieces=None):
    """One request; returns a Response or raises HttpError / Cancelled."""
    return Connection(url, timeout, cancel).exchange(method, list(headers), body, body_length, body_pieces, limit)
