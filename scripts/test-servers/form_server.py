#!/usr/bin/env python3
"""Loopback server for the HTTP tests.

Listens on 127.0.0.1 (port chosen by the system, written to RECORD/port),
handles one connection at a time and records what happens in RECORD/events,
one line per event, each written before the client can see its outcome:

  connect N                   connection N accepted
  tls N VERSION               TLS handshake of connection N done (TLSv1.2, ...)
  tls-failed N                TLS handshake of connection N failed
  request N METHOD PATH       a whole request read; raw bytes in RECORD/request-N.raw

Every answer closes its connection.
"""
import argparse
import os
import socket
import ssl
import sys

DEFAULT_BODY = b"resposta \xe9 ok"
ERROR_BODY = b"falha no servidor"
REASONS = {200: "OK", 404: "Not Found", 500: "Internal Server Error"}
# TLS alert record: fatal handshake_failure.
HANDSHAKE_FAILURE_ALERT = b"\x15\x03\x01\x00\x02\x02\x28"


def parse_arguments():
    p = argparse.ArgumentParser()
    p.add_argument("--record", required=True)
    p.add_argument("--tls", choices=["none", "1.2", "1.3", "any"], default="none")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--fail-handshake", action="store_true", help="answer every ClientHello with an alert")
    p.add_argument("--status", type=int, default=200, help="status of every answer")
    p.add_argument("--body-file", help="body of a 200 answer")
    p.add_argument("--only-path", help="answer 404 to any other path")
    return p.parse_args()


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.events = open(os.path.join(folder, "events"), "a", buffering=1)

    def event(self, text):
        self.events.write(text + "\n")
        self.events.flush()

    def request(self, number, raw):
        with open(os.path.join(self.folder, "request-%d.raw" % number), "wb") as f:
            f.write(raw)


def tls_context(args):
    if args.tls == "none":
        return None
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    versions = {"1.2": ssl.TLSVersion.TLSv1_2, "1.3": ssl.TLSVersion.TLSv1_3}
    if args.tls in versions:
        context.minimum_version = versions[args.tls]
        context.maximum_version = versions[args.tls]
    return context


def read_exactly(sock, buffer, size):
    while len(buffer) < size:
        chunk = sock.recv(65536)
        if not chunk:
            raise ConnectionError("connection closed inside the body")
        buffer += chunk
    return buffer


def read_request(sock):
    """Reads one request; returns (raw bytes, request line)."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(65536)
        if not chunk:
            raise ConnectionError("connection closed inside the header")
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    lines = head.split(b"\r\n")
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(b":")
        headers[name.strip().lower()] = value.strip()
    body = rest
    if b"content-length" in headers:
        body = read_exactly(sock, body, int(headers[b"content-length"]))
    elif headers.get(b"transfer-encoding", b"").lower() == b"chunked":
        while not body.endswith(b"\r\n0\r\n\r\n") and body != b"0\r\n\r\n":
            chunk = sock.recv(65536)
            if not chunk:
                raise ConnectionError("connection closed inside a chunk")
            body += chunk
    return head + b"\r\n\r\n" + body, lines[0].decode("latin-1")


def answer(sock, status, body):
    head = "HTTP/1.1 %d %s\r\nContent-Type: text/plain\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % (
        status, REASONS.get(status, "Status"), len(body))
    sock.sendall(head.encode("ascii") + body)


def serve_connection(args, context, recorder, conn, number):
    if args.fail_handshake:
        conn.recv(65536)
        conn.sendall(HANDSHAKE_FAILURE_ALERT)
        return
    sock = conn
    if context is not None:
        try:
            sock = context.wrap_socket(conn, server_side=True)
        except (ssl.SSLError, OSError):
            recorder.event("tls-failed %d" % number)
            return
        recorder.event("tls %d %s" % (number, sock.version()))
    try:
        serve_request(args, recorder, sock, number)
    finally:
        sock.close()


def serve_request(args, recorder, sock, number):
    raw, request_line = read_request(sock)
    method, path = (request_line.split(" ") + ["", ""])[:2]
    recorder.request(number, raw)
    recorder.event("request %d %s %s" % (number, method, path))
    if args.only_path and path != args.only_path:
        answer(sock, 404, b"nao encontrado")
    elif args.status != 200:
        answer(sock, args.status, ERROR_BODY)
    elif args.body_file:
        with open(args.body_file, "rb") as f:
            answer(sock, 200, f.read())
    else:
        answer(sock, 200, DEFAULT_BODY)


def main():
    args = parse_arguments()
    context = tls_context(args)
    recorder = Recorder(args.record)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    port_file = os.path.join(args.record, "port")
    with open(port_file + ".tmp", "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.replace(port_file + ".tmp", port_file)
    number = 0
    while True:
        conn, _ = listener.accept()
        number += 1
        recorder.event("connect %d" % number)
        conn.settimeout(20)
        try:
            serve_connection(args, context, recorder, conn, number)
        except (OSError, ValueError, ConnectionError):
            pass
        finally:
            conn.close()


if __name__ == "__main__":
    sys.exit(main())
