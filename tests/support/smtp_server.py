#!/usr/bin/env python3
"""A mail server on the loopback for tests, built on Debian's python3-aiosmtpd.

Listens on 127.0.0.1 at a free port and prints "PORT <n>" when it is ready. Every mail it takes is
parsed by Python's own mail parser and written to <folder>/mail-<n>.json before the server answers
250, so a sender that has been told "sent" finds the record there. Ends when its standard input
closes, so it never outlives the test that started it.

  --refuse rcpt|data   answer 550 to every recipient, or 554 to the message
  --tls CERT KEY       offer STARTTLS with this certificate
"""
import argparse
import asyncio
import base64
import email
import email.policy
import json
import logging
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP


class Recorder:
    def __init__(self, folder, refuse):
        self.folder = folder
        self.refuse = refuse
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.refuse == "rcpt":
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.refuse == "data":
            return "554 5.6.0 Message refused"
        content = envelope.original_content or envelope.content
        raw = email.message_from_bytes(content, policy=email.policy.compat32)
        parsed = email.message_from_bytes(content, policy=email.policy.default)
        body = None
        attachments = []
        for part in parsed.walk():
            if part.get_content_disposition() == "attachment":
                attachments.append({
                    "filename": part.get_filename(),
                    "content_type": part.get_content_type(),
                    "data": base64.b64encode(part.get_payload(decode=True)).decode("ascii"),
                })
            elif part.get_content_type() == "text/plain" and body is None:
                body = part.get_content()
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "tls": session.ssl is not None,
            "raw_headers": {name: value for name, value in raw.items()},
            "headers": {name: str(value) for name, value in parsed.items()},
            "body": body,
            "attachments": attachments,
        }
        self.count += 1
        path = os.path.join(self.folder, "mail-%d.json" % self.count)
        with open(path + ".part", "w", encoding="utf-8") as out:
            json.dump(record, out)
        os.rename(path + ".part", path)
        return "250 OK"


async def serve(arguments):
    # A client that turns down our certificate is a case the tests make on purpose.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    context = None
    if arguments.tls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(arguments.tls[0], arguments.tls[1])
    recorder = Recorder(arguments.folder, arguments.refuse)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: SMTP(recorder, hostname="loopback.test", tls_context=context, require_starttls=False),
        host="127.0.0.1", port=0)
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    closed = loop.create_future()
    loop.add_reader(sys.stdin.fileno(), lambda: closed.done() or (not os.read(sys.stdin.fileno(), 4096)
                                                                   and closed.set_result(None)))
    await closed
    server.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--refuse", choices=["rcpt", "data"])
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    asyncio.run(serve(parser.parse_args()))


if __name__ == "__main__":
    main()
