-- DBMS_CRYPTO: ciphers, MACs and hashes against published test vectors, round trips, and errors
set serveroutput on
set timing off
-- FIPS-197 (AES), the classic DES example, RFC 4231 (HMAC-SHA-256), all without padding
select dbms_crypto.encrypt(hextoraw('00112233445566778899AABBCCDDEEFF'), 6 + 768 + 8192, hextoraw('000102030405060708090A0B0C0D0E0F')) aes128_ecb from dual;
select dbms_crypto.encrypt(hextoraw('00112233445566778899AABBCCDDEEFF'), 8 + 768 + 8192, hextoraw('000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F')) aes256_ecb from dual;
select dbms_crypto.encrypt(hextoraw('0123456789ABCDEF'), 1 + 768 + 8192, hextoraw('133457799BBCDFF1')) des_ecb from dual;
select dbms_crypto.mac(utl_raw.cast_to_raw('what do ya want for nothing?'), 3, utl_raw.cast_to_raw('Jefe')) hmac_sh256 from dual;
create or replace package vault is
  function seal(p_text varchar2) return raw;
  function unseal(p_sealed raw) return varchar2;
end;
/
create or replace package body vault is
  c_key constant raw(32) := hextoraw('603DEB1015CA71BE2B73AEF0857D77811F352C073B6108D72D9810A30914DFF4');
  c_iv constant raw(16) := hextoraw('000102030405060708090A0B0C0D0E0F');
  c_suite constant pls_integer := dbms_crypto.encrypt_aes256 + dbms_crypto.chain_cbc + dbms_crypto.pad_pkcs5;
  function seal(p_text varchar2) return raw is
  begin
    return dbms_crypto.encrypt(utl_i18n.string_to_raw(p_text, 'AL32UTF8'), c_suite, c_key, c_iv);
  end;
  function unseal(p_sealed raw) return varchar2 is
  begin
    return utl_i18n.raw_to_char(dbms_crypto.decrypt(p_sealed, c_suite, c_key, c_iv), 'AL32UTF8');
  end;
end;
/
select vault.seal('Привет, мир') sealed, vault.unseal(vault.seal('Привет, мир')) unsealed from dual;
declare
  key3 raw(24) := utl_raw.cast_to_raw('0123456789abcdefghijklmn');
  iv raw(8) := hextoraw('0102030405060708');
  sealed raw(64);
  b blob;
  c clob;
  k raw(32) := dbms_crypto.randombytes(32);
begin
  -- every chaining mode and padding gives the text back
  for m in (select column_value chain from table(sys.odcinumberlist(256, 512, 768, 1024))) loop
    for p in (select column_value pad from table(sys.odcinumberlist(4096, 12288))) loop
      sealed := dbms_crypto.encrypt(utl_raw.cast_to_raw('sixteen bytes!!!'), dbms_crypto.encrypt_3des + m.chain + p.pad, key3, iv);
      dbms_output.put_line(m.chain || ' ' || p.pad || ' ' || utl_raw.length(sealed) || ' '
        || utl_raw.cast_to_varchar2(dbms_crypto.decrypt(sealed, dbms_crypto.encrypt_3des + m.chain + p.pad, key3, iv)));
    end loop;
  end loop;
  -- the LOB procedures: a CLOB sealed into a BLOB and back
  dbms_lob.createtemporary(b, true);
  dbms_lob.createtemporary(c, true);
  dbms_crypto.encrypt(b, to_clob('a clob to hide'), dbms_crypto.encrypt_aes256 + dbms_crypto.chain_cbc + dbms_crypto.pad_pkcs5, k);
  dbms_crypto.decrypt(c, b, dbms_crypto.encrypt_aes256 + dbms_crypto.chain_cbc + dbms_crypto.pad_pkcs5, k);
  dbms_output.put_line(dbms_lob.getlength(b) || ' ' || c);
  dbms_output.put_line('random: ' || utl_raw.length(dbms_crypto.randombytes(20)));
end;
/
-- errors: a wrong key, a key too short, RAW(n) holds n bytes
select dbms_crypto.decrypt(vault.seal('x'), 4358, hextoraw('000102030405060708090A0B0C0D0E0F')) wrong_key from dual;
select dbms_crypto.encrypt(hextoraw('00'), 4360, hextoraw('0001')) short_key from dual;
declare
  r raw(2) := hextoraw('ABCD');
begin
  r := hextoraw('ABCDEF');
end;
/
