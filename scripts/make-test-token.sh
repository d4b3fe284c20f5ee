#!/usr/bin/env bash
# Makes a software card: a SoftHSM2 token in a folder of its own, holding a key
# pair and an X.509 certificate for the subject, subject type, identifier
# attributes and validity given. Used by the tests and the demo.
#
#   make-test-token.sh --dir DIR [options]
#
#   --dir DIR            folder to make (softhsm2.conf and tokens/ go in it)
#   --label TEXT         token label                  (default "Velmora Test")
#   --pin PIN            user PIN                     (default 123456)
#   --so-pin PIN         security officer PIN         (default 12345678)
#   --subject DN         subject in openssl's "/C=TW/CN=..." form, UTF-8, kept
#                        in the order given            (default /C=TW/CN=測試人員/serialNumber=0000000011)
#   --subject-type OID   subject type attribute (2.16.886.1.100.2.1); "none" leaves
#                        the Subject Directory Attributes extension out
#                                                      (default 2.16.886.1.100.3.1.1)
#   --citizen-tail TEXT  tail of the citizen identifier (2.16.886.1.100.2.51)
#   --org-id TEXT        uniform organisation number    (2.16.886.1.100.2.101)
#   --entity-oid TEXT    entity identifier              (2.16.886.1.100.2.102)
#   --attribute-string KIND  ASN.1 string type of the three identifiers above,
#                        as openssl's generator names it (UTF8String, BMPSTRING,
#                        VISIBLESTRING...); their text is UTF-8 (default PRINTABLESTRING)
#   --directory-der HEX  the Subject Directory Attributes extension's value as
#                        raw DER, well-formed or not (overrides the four above)
#   --not-before TIME    start of validity, UTC, YYYYMMDDHHMMSSZ (default 20200101000000Z)
#   --not-after TIME     end of validity, UTC, YYYYMMDDHHMMSSZ   (default 20991231235959Z)
#   --serial HEX         certificate serial number      (default 0123456789abcdef)
#   --key-id HEX         CKA_ID of key and certificate  (default 01)
#   --decoy-subject DN   also store a second certificate with this subject and
#                        no key of its own, to show which certificate is chosen
#   --no-cert            store the key pair only
#   --cert-only          make DIR/cert.der only, no token (SoftHSM2 not needed)
#
# The PINs are only ever passed to the tools that set them; nothing is printed.
# softhsm2-util reads from /dev/null so that it never stops for a prompt.
set -euo pipefail

dir="" label="Velmora Test" pin="123456" so_pin="12345678"
subject="/C=TW/CN=測試人員/serialNumber=0000000011"
subject_type="2.16.886.1.100.3.1.1" citizen_tail="" org_id="" entity_oid=""
attribute_string="PRINTABLESTRING" directory_der=""
not_before="20200101000000Z" not_after="20991231235959Z"
serial="0123456789abcdef" key_id="01" decoy_subject="" with_cert=1 with_token=1

while [ $# -gt 0 ]; do
    case "$1" in
    --no-cert) with_cert=0; shift; continue ;;
    --cert-only) with_token=0; shift; continue ;;
    --dir) dir="$2" ;;
    --label) label="$2" ;;
    --pin) pin="$2" ;;
    --so-pin) so_pin="$2" ;;
    --subject) subject="$2" ;;
    --subject-type) subject_type="$2" ;;
    --citizen-tail) citizen_tail="$2" ;;
    --org-id) org_id="$2" ;;
    --entity-oid) entity_oid="$2" ;;
    --attribute-string) attribute_string="$2" ;;
    --directory-der) directory_der="$2" ;;
    --not-before) not_before="$2" ;;
    --not-after) not_after="$2" ;;
    --serial) serial="$2" ;;
    --key-id) key_id="$2" ;;
    --decoy-subject) decoy_subject="$2" ;;
    *) echo "make-test-token.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done
[ -n "$dir" ] || { echo "make-test-token.sh: --dir is required" >&2; exit 2; }

mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One attribute of the Subject Directory Attributes extension per value given.
attribute_sections() {
    local n=0 oid value kind
    for entry in "$@"; do
        oid="${entry%%=*}" value="${entry#*=}"
        [ -n "$value" ] || continue
        n=$((n + 1))
        kind="$attribute_string"
        [ "$kind" = "PRINTABLESTRING" ] || kind="FORMAT:UTF8,$kind"
        [ "$oid" = "2.16.886.1.100.2.1" ] && kind="OID"
        printf 'attr%d = SEQUENCE:attr%d\n' "$n" "$n" >>"$work/sda"
        printf '[attr%d]\ntype = OID:%s\nvalues = SET:attr%d_values\n[attr%d_values]\nvalue = %s:%s\n' \
            "$n" "$oid" "$n" "$n" "$kind" "$value" >>"$work/attrs"
    done
}

: >"$work/sda"
: >"$work/attrs"
if [ "$subject_type" != "none" ]; then
    attribute_sections "2.16.886.1.100.2.1=$subject_type" "2.16.886.1.100.2.51=$citizen_tail" \
        "2.16.886.1.100.2.101=$org_id" "2.16.886.1.100.2.102=$entity_oid"
fi

{
    echo "[ext]"
    echo "basicConstraints = critical,CA:FALSE"
    echo "keyUsage = critical,digitalSignature,nonRepudiation"
    if [ -n "$directory_der" ]; then
        echo "2.5.29.9 = DER:$directory_der"
    elif [ -s "$work/sda" ]; then
        echo "2.5.29.9 = ASN1:SEQUENCE:sda"
        echo "[sda]"
        cat "$work/sda"
        cat "$work/attrs"
    fi
} >"$work/ext.cnf"

# "openssl ca" is the only way in OpenSSL 3.0 to set both validity dates exactly.
cat >"$work/ca.cnf" <<EOF
[ca]
default_ca = local
[local]
dir = $work
database = $work/index.txt
new_certs_dir = $work
serial = $work/serial
default_md = sha256
policy = any
unique_subject = no
email_in_dn = no
[any]
commonName = optional
[req]
distinguished_name = dn
string_mask = utf8only
utf8 = yes
[dn]
EOF

# Signs a certificate for one key: make_cert KEY SUBJECT SERIAL OUT.DER
make_cert() {
    local key="$1" subj="$2" ser="$3" out="$4"
    : >"$work/index.txt"
    echo "$ser" >"$work/serial"
    openssl req -new -config "$work/ca.cnf" -key "$key" -subj "$subj" -utf8 -out "$work/req.pem" 2>/dev/null
    openssl ca -batch -config "$work/ca.cnf" -selfsign -keyfile "$key" -in "$work/req.pem" -preserveDN -utf8 \
        -startdate "$not_before" -enddate "$not_after" -extfile "$work/ext.cnf" -extensions ext \
        -notext -out "$work/cert.pem" >/dev/null 2>"$work/ca.log" || { cat "$work/ca.log" >&2; return 1; }
    openssl x509 -in "$work/cert.pem" -outform DER -out "$out"
}

openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$work/key.pem" 2>/dev/null
make_cert "$work/key.pem" "$subject" "$serial" "$work/cert.der"
cp "$work/cert.der" "$dir/cert.der"
[ "$with_token" = 1 ] || exit 0

module=""
for candidate in /usr/lib/softhsm/libsofthsm2.so /usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so; do
    [ -f "$candidate" ] && module="$candidate" && break
done
[ -n "$module" ] || { echo "make-test-token.sh: SoftHSM2 is not installed" >&2; exit 1; }

mkdir -p "$dir/tokens"
cat >"$dir/softhsm2.conf" <<EOF
directories.tokendir = $dir/tokens
objectstore.backend = file
log.level = ERROR
slots.removable = false
EOF
export SOFTHSM2_CONF="$dir/softhsm2.conf"

softhsm2-util --init-token --free --label "$label" --pin "$pin" --so-pin "$so_pin" </dev/null >/dev/null
# The import stores the private key and its public half under the same CKA_ID.
softhsm2-util --import "$work/key.pem" --token "$label" --label "$label" --id "$key_id" --pin "$pin" </dev/null >/dev/null
p11() { pkcs11-tool --module "$module" --token-label "$label" --login --pin "$pin" "$@" >/dev/null 2>&1; }
[ "$with_cert" = 0 ] || p11 --write-object "$work/cert.der" --type cert --id "$key_id" --label "$label"

if [ -n "$decoy_subject" ]; then
    openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$work/decoy.pem" 2>/dev/null
    make_cert "$work/decoy.pem" "$decoy_subject" "0fedcba987654321" "$work/decoy.der"
    p11 --write-object "$work/decoy.der" --type cert --id "ff" --label "decoy"
fi
