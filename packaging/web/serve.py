#!/usr/bin/env python3
"""Serves the web folder on this computer: serve.py DIR [PORT].

A plain static server on 127.0.0.1 (port 0: a free one), as any static
host serves the folder: no special headers, the right types for the
program and the manifests. Prints the address.
"""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json'}


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit('usage: serve.py DIR [PORT]')
    handler = functools.partial(Handler, directory=sys.argv[1])
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 0
    with http.server.ThreadingHTTPServer(('127.0.0.1', port), handler) as server:
        print(f'Serving the games on http://127.0.0.1:{server.server_address[1]}/ '
              f'(port {server.server_address[1]}; Ctrl+C stops)', flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == '__main__':
    main()
