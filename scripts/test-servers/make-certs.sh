#!/bin/sh
# Makes the certificates of the loopback HTTPS test servers in folder $1:
#   ca.pem / ca.key          a test CA
#   server.pem / server.key  127.0.0.1 and localhost, signed by the CA
#   other.pem / other.key    elsewhere.invalid only (host name mismatch), signed by the CA
set -eu
dir=$1
cd "$dir"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
  -subj "/CN=Zurivezazoro test CA" -keyout ca.key -out ca.pem \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
sign_certificate() {
  name=$1
  san=$2
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=$name" \
    -keyout "$name.key" -out "$name.csr" 2>/dev/null
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$san" > "$name.ext"
  openssl x509 -req -in "$name.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
    -extfile "$name.ext" -out "$name.pem" 2>/dev/null
  rm -f "$name.csr" "$name.ext"
}
sign_certificate server "IP:127.0.0.1,DNS:localhost"
sign_certificate other "DNS:elsewhere.invalid"
