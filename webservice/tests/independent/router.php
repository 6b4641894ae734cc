<?php
// Router of PHP's built-in web server:  MMS_STATE_DIR=<folder> php -S 127.0.0.1:<port> router.php
//
// Every POST is recorded before PHP's SoapServer answers it: one JSON line per request in
// <folder>/requests.jsonl with the request line, the headers in the order they arrived (names
// as sent) and the body in Base64, byte for byte as read from php://input. A GET answers a
// short text, so a starter can see that the server is up.

declare(strict_types=1);

require __DIR__ . '/mms_service.php';

$folder = getenv('MMS_STATE_DIR');
if ($folder === false || !is_dir($folder)) {
    http_response_code(500);
    header('Content-Type: text/plain');
    echo "MMS_STATE_DIR is not a folder\n";
    return true;
}

if ($_SERVER['REQUEST_METHOD'] !== 'POST') {
    header('Content-Type: text/plain');
    echo "MMSService\n";
    return true;
}

$body = file_get_contents('php://input');
$headers = [];
foreach (getallheaders() as $name => $value) {
    $headers[] = [$name, $value];
}
$record = [
    'requestLine' => $_SERVER['REQUEST_METHOD'] . ' ' . $_SERVER['REQUEST_URI'] . ' ' . $_SERVER['SERVER_PROTOCOL'],
    'headers' => $headers,
    'body' => base64_encode($body),
];
file_put_contents($folder . '/requests.jsonl', json_encode($record, JSON_UNESCAPED_SLASHES | JSON_INVALID_UTF8_SUBSTITUTE) . "\n",
    FILE_APPEND | LOCK_EX);

$state = new ServiceState($folder);
// SoapServer ends the request at once on a body it cannot read, so the state is saved at
// shutdown rather than after handle().
register_shutdown_function([$state, 'save']);
$server = new SoapServer(__DIR__ . '/MMSService.wsdl', [
    'cache_wsdl' => WSDL_CACHE_NONE,
    'encoding' => 'UTF-8',
    'soap_version' => SOAP_1_1,
]);
$server->setObject(new MMSService($state, 'http://' . ($_SERVER['HTTP_HOST'] ?? '127.0.0.1') . '/portal'));
$server->handle($body);
return true;
