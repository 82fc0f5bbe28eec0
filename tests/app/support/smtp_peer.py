#!/usr/bin/python3
"""An SMTP server on a loopback address for the mail tests.

Binds the requested ports on a free address 127.a.b.c, prints "ready <address>"
on standard output and serves until it is killed. Every received message is
written to the folder as msg-<n>.eml (as received), msg-<n>.txt (what the
tests check, one "key=value" per line) and msg-<n>.part<k> (the decoded body
of each part). events.log gets one line per connection, STARTTLS and AUTH
command.

  --listen PORT=MODE   MODE is "plain", "starttls" (a certificate made with
                       openssl req at start-up) or "refuse-slowly" (plain, but
                       every message is refused a second after it came); may
                       be repeated
  --closed PORT        bound but not listening: connections are refused
  --auth MECHS         comma-separated AUTH mechanisms offered (LOGIN, PLAIN);
                       empty offers no AUTH; on a starttls port AUTH is offered
                       after the switch to TLS only
  --user, --password   the only credentials accepted
"""

import argparse
import asyncio
import email
import email.policy
import os
import random
import socket
import ssl
import subprocess
import sys

from aiosmtpd.smtp import SMTP, AuthResult

KNOWN_MECHANISMS = ("LOGIN", "PLAIN")


def parse_arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--listen", action="append", default=[])
    parser.add_argument("--closed", action="append", type=int, default=[])
    parser.add_argument("--auth", default="")
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    return parser.parse_args()


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    def event(self, text):
        with open(os.path.join(self.folder, "events.log"), "a") as log:
            log.write(text + "\n")

    def write(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path + ".tmp", "wb") as out:
            out.write(data)
        os.rename(path + ".tmp", path)

    def message(self, port, session, envelope):
        self.count += 1
        n = self.count
        raw = envelope.original_content or envelope.content
        message = email.message_from_bytes(raw, policy=email.policy.compat32)
        lines = [
            f"port={port}",
            f"tls={1 if session.ssl is not None else 0}",
            f"auth={session.auth_data.login.decode() if session.authenticated else ''}",
            f"mail_from={envelope.mail_from}",
        ]
        lines += [f"rcpt={r}" for r in envelope.rcpt_tos]
        for name in ("From", "To", "Subject", "Date", "MIME-Version"):
            for value in message.get_all(name, []):
                lines.append(f"header.{name}={value}")
        lines.append(f"content_type={message.get_content_type()}")
        lines.append(f"charset={message.get_content_charset() or ''}")
        parts = message.get_payload() if message.is_multipart() else [message]
        lines.append(f"parts={len(parts)}")
        for k, part in enumerate(parts, 1):
            lines.append(f"part.{k}.content_type={part.get_content_type()}")
            lines.append(f"part.{k}.charset={part.get_content_charset() or ''}")
            lines.append(f"part.{k}.filename={part.get_filename() or ''}")
            lines.append(f"part.{k}.disposition={part.get_content_disposition() or ''}")
            self.write(f"msg-{n}.part{k}", part.get_payload(decode=True) or b"")
        self.write(f"msg-{n}.eml", raw)
        self.write(f"msg-{n}.txt", ("\n".join(lines) + "\n").encode("utf-8", "surrogateescape"))
        self.event(f"message {port} {n}")


class Handler:
    def __init__(self, recorder, port, offered, refuse_slowly=False):
        self.recorder = recorder
        self.port = port
        self.offered = offered
        self.refuse_slowly = refuse_slowly

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        if not self.offered:
            responses = [r for r in responses if not r[4:].upper().startswith("AUTH")]
        return responses

    async def handle_DATA(self, server, session, envelope):
        if self.refuse_slowly:
            await asyncio.sleep(1)
            return "554 Refused"
        self.recorder.message(self.port, session, envelope)
        return "250 OK"


def make_server_class(recorder, port):
    class PeerSMTP(SMTP):
        def connection_made(self, transport):
            if self.transport is None:
                recorder.event(f"connect {port}")
            super().connection_made(transport)

        async def smtp_STARTTLS(self, arg):
            recorder.event(f"starttls {port}")
            await super().smtp_STARTTLS(arg)

        async def smtp_AUTH(self, arg):
            recorder.event(f"auth {port} {arg.split()[0] if arg else ''}")
            await super().smtp_AUTH(arg)

    return PeerSMTP


def make_certificate(folder):
    cert = os.path.join(folder, "cert.pem")
    key = os.path.join(folder, "key.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=mail.peer.test"],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    return context


def bind_ports(ports):
    """Binds every port on one free loopback address; returns it and the sockets."""
    while True:
        address = f"127.{random.randint(1, 254)}.{random.randint(0, 255)}.{random.randint(1, 254)}"
        sockets = {}
        try:
            for port in ports:
                sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                sockets[port] = sock
                sock.bind((address, port))
            return address, sockets
        except OSError:
            for sock in sockets.values():
                sock.close()


async def serve(arguments):
    recorder = Recorder(arguments.folder)
    listening = dict(item.split("=", 1) for item in arguments.listen)
    listening = {int(port): mode for port, mode in listening.items()}
    address, sockets = bind_ports(list(listening) + arguments.closed)
    offered = [m for m in arguments.auth.split(",") if m]
    excluded = [m for m in KNOWN_MECHANISMS if m not in offered]

    def authenticator(server, session, envelope, mechanism, auth_data):
        good = (auth_data.login.decode() == arguments.user
                and auth_data.password.decode() == arguments.password)
        recorder.event(f"login {mechanism} {'ok' if good else 'refused'} {auth_data.login.decode()}")
        return AuthResult(success=good, handled=False, auth_data=auth_data)

    context = None
    servers = []
    loop = asyncio.get_running_loop()
    for port, mode in listening.items():
        tls = None
        if mode == "starttls":
            context = context or make_certificate(arguments.folder)
            tls = context
        server_class = make_server_class(recorder, port)
        factory = (lambda cls=server_class, tls=tls, port=port, mode=mode: cls(
            Handler(recorder, port, offered, mode == "refuse-slowly"), hostname="mail.peer.test", tls_context=tls,
            authenticator=authenticator, auth_require_tls=tls is not None,
            auth_exclude_mechanism=excluded))
        sockets[port].listen(16)
        servers.append(await loop.create_server(factory, sock=sockets[port]))

    print(f"ready {address}", flush=True)
    await asyncio.Event().wait()


if __name__ == "__main__":
    asyncio.run(serve(parse_arguments()))
